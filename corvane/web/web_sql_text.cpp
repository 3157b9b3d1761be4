/*
 * Quotes values and names for the statements sent to the site.
 */
#include "corvane/web/web_sql_text.h"

#include <QStringList>

QString webStandardLiteral(const QString& text) {
    QStringList pieces;
    // For example, a\b becomes CONCAT('a', CHAR(92), 'b'). The split keeps empty parts, so a
    // backslash at either end stands next to ''.
    for (QString piece : text.split(QLatin1Char('\\'))) {
        pieces.append(QLatin1Char('\'') + piece.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\''));
    }
    if (pieces.size() == 1) {
        return pieces.first();
    }
    return QStringLiteral("CONCAT(") + pieces.join(QStringLiteral(", CHAR(92), ")) +
           QLatin1Char(')');
}

QString webName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}
