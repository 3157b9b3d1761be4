#include "corvane/shell/regional_settings.h"

#include <langinfo.h>

#include <QHash>
#include <clocale>
#include <cstdio>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

namespace {

// A strftime date format ("%d/%m/%Y") in day/month/year letters ("dd/MM/yyyy").
QString dateFormatLetters(const QString& format) {
    static const QHash<QChar, QString> letters = {{QLatin1Char('d'), QStringLiteral("dd")},
                                                  {QLatin1Char('e'), QStringLiteral("d")},
                                                  {QLatin1Char('m'), QStringLiteral("MM")},
                                                  {QLatin1Char('y'), QStringLiteral("yy")},
                                                  {QLatin1Char('Y'), QStringLiteral("yyyy")}};
    QString result;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar spec = format[++i];
            result += letters.value(spec, QStringLiteral("%") + spec);
        } else {
            result += format[i];
        }
    }
    return result;
}

}  // namespace

RegionalValues ReadRegionalValues() {
    std::setlocale(LC_ALL, "");
    const std::lconv* conv = std::localeconv();
    RegionalValues values;
    values.decimalSeparator = QString::fromLocal8Bit(conv->decimal_point);
    values.groupingSymbol = QString::fromLocal8Bit(conv->thousands_sep);
    values.currencyDecimalSeparator = QString::fromLocal8Bit(conv->mon_decimal_point);
    values.currencyGroupingSymbol = QString::fromLocal8Bit(conv->mon_thousands_sep);
    values.currencyDecimals = conv->frac_digits == CHAR_MAX ? 0 : conv->frac_digits;
    values.shortDateFormat = dateFormatLetters(QString::fromLocal8Bit(nl_langinfo(D_FMT)));
    return values;
}

QString FirstFailingRegionalTest(const RegionalValues& values) {
    if (values.decimalSeparator != QStringLiteral(",")) {
        return QStringLiteral("strmsg7");
    }
    if (!(values.currencyDecimalSeparator == QStringLiteral(",") ||
          (values.currencyDecimalSeparator.isEmpty() && values.currencyDecimals == 0))) {
        return QStringLiteral("strmsg8");
    }
    if (values.groupingSymbol != QStringLiteral(".")) {
        return QStringLiteral("strmsg9");
    }
    if (values.currencyGroupingSymbol != QStringLiteral(".")) {
        return QStringLiteral("strmsg10");
    }
    const QString date = values.shortDateFormat.toUpper();
    if (date != QStringLiteral("GG/MM/AA") && date != QStringLiteral("GG/MM/AAAA") &&
        date != QStringLiteral("DD/MM/YY") && date != QStringLiteral("DD/MM/YYYY")) {
        return QStringLiteral("strmsg11");
    }
    return {};
}

QString RegionalSettingsMessage(const QString& key) {
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("strmsg7"),
         QStringLiteral("Il separatore decimale dei numeri, indicato nelle Impostazioni "
                        "internazionali del Pannello di Controllo di Windows, non è correto per "
                        "l'applicazione; deve essere , (virgola).")},
        {QStringLiteral("strmsg8"),
         QStringLiteral("Il separatore decimale dei dati in valuta, indicato nelle Impostazioni "
                        "internazionali del Pannello di Controllo di Windows, non è correto per "
                        "l'applicazione; deve essere , (virgola) oppure mancante se il numero dei "
                        "decimali per i dati in valuta è zero.")},
        {QStringLiteral("strmsg9"),
         QStringLiteral("Il simbolo raggruppamento cifre dei numeri, indicato nelle Impostazioni "
                        "internazionali del Pannello di Controllo di Windows, non è correto per "
                        "l'applicazione; deve essere . (punto).")},
        {QStringLiteral("strmsg10"),
         QStringLiteral("Il simbolo raggrippamento cifre dei dati in valuta, indicato nelle "
                        "Impostazioni internazionali del Pannello di Controllo di Windows, non è "
                        "correto per l'applicazione; deve essere . (punto).")},
        {QStringLiteral("strmsg11"),
         QStringLiteral("Il formato data breve, indicato nelle Impostazioni internazionali del "
                        "Pannello di Controllo di Windows, non è correto per l'applicazione; deve "
                        "essere 'gg/MM/aa', 'gg/MM/aaaa', 'dd/MM/yy' oppure 'dd/MM/yyyy' .")},
    };
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"), key,
                           defaults.value(key));
}

bool CheckRegionalSettings() {
    const QString key = FirstFailingRegionalTest(ReadRegionalValues());
    if (key.isEmpty()) {
        return true;
    }
    const QString message = RegionalSettingsMessage(key);
    // Never a box that nobody may be there to close: an unattended run reports on the
    // standard error and in the log; an interactive one also shows the box.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    WriteLog(message);
    ShowMessage(message, 16);
    return false;
}
