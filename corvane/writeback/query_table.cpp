#include "corvane/writeback/query_table.h"

QString GetTableFromQuery(const QString& query, bool keepBrackets) {
    QString text = query;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    const qsizetype from = text.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
    if (from < 0) {
        return {};
    }
    const QString rest = text.mid(from + 6).trimmed();
    QString name;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        name = close < 0 ? rest : rest.left(close + 1);
    } else {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != QLatin1Char(' ') &&
               rest[end] != QLatin1Char(';') && rest[end] != QLatin1Char(',') &&
               rest[end] != QLatin1Char(')')) {
            ++end;
        }
        name = rest.left(end);
    }
    if (!keepBrackets) {
        name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    }
    return name;
}
