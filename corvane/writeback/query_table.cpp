#include "corvane/writeback/query_table.h"

#include "platform/jet/sql_tokens.h"

namespace {

// The closing mark of a name quoted with `open` ("[", "\"" or "`"); none for a plain name.
QChar closingMark(QChar open) {
    if (open == QLatin1Char('[')) {
        return QLatin1Char(']');
    }
    if (open == QLatin1Char('"') || open == QLatin1Char('`')) {
        return open;
    }
    return {};
}

}  // namespace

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
    const QChar close = rest.isEmpty() ? QChar() : closingMark(rest.front());
    if (!close.isNull()) {
        // A quoted name is taken whole, blanks included; a doubled closing quote (not a
        // bracket) is part of the name.
        qsizetype at = 1;
        while (true) {
            at = rest.indexOf(close, at);
            if (at < 0 || at + 1 >= rest.size() || rest[at + 1] != close ||
                close == QLatin1Char(']')) {
                break;
            }
            at += 2;
        }
        name = at < 0 ? rest : rest.left(at + 1);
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

QString UnquotedTableName(const QString& name) {
    const QString trimmed = name.trimmed();
    // One name, quoted or not, is the name it stands for; anything else stays as written.
    const auto tokens = platform::jet::sql::tokenize(trimmed);
    return tokens && tokens->size() == 1 && tokens->front().isName() ? tokens->front().name()
                                                                     : trimmed;
}

QString GetBareTableFromQuery(const QString& query) {
    return UnquotedTableName(GetTableFromQuery(query, true));
}
