/*
 * Supplies the wording the write-back steps share: translated messages, the numbered check report
 * and the one-line form of an error.
 */
#include "corvane/writeback/server_messages.h"

#include "corvane/shared/translation.h"

QString clsbackText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("clsback"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

QString CheckReportHeading() {
    return clsbackText("strmsg1", QStringLiteral("E impossibile aggiungere/modificare determinati "
                                                 "record WEB sul server SQL perché:"));
}

// The caller does the counting. On a blank report, number 1 gives the heading, a line break and
// "1) " with the item; later calls add only their own line.
void AddReportItem(QString& report, int number, const QString& item) {
    if (report.trimmed().isEmpty()) {
        report = CheckReportHeading();
    }
    report += QStringLiteral("\r\n") + QString::number(number) + QStringLiteral(") ") + item;
}

QString ErrorLine(const QString& source, const QString& label, const QString& description,
                  long number) {
    return source + QStringLiteral(" - ") + label + description + QStringLiteral(" (") +
           QString::number(number) + QLatin1Char(')');
}
