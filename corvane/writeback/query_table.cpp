#include "corvane/writeback/query_table.h"

#include "platform/jet/sql_tokens.h"

namespace {

namespace sql = platform::jet::sql;

// Whether the blanks and comments between two tokens hold a comment opened inside a block
// comment: SQL Server nests such comments where SQLite ends the outer one at the first
// "*/", so what the server reads as code cannot be told.
bool HasNestedComment(QStringView gap) {
    qsizetype at = 0;
    while (at < gap.size()) {
        if (gap.mid(at).startsWith(u"--")) {
            const qsizetype lineEnd = gap.indexOf(u'\n', at);
            at = lineEnd < 0 ? gap.size() : lineEnd + 1;
        } else if (gap.mid(at).startsWith(u"/*")) {
            const qsizetype end = gap.indexOf(u"*/", at + 2);
            const QStringView body = gap.mid(at + 2, (end < 0 ? gap.size() : end) - at - 2);
            if (body.contains(u"/*")) {
                return true;
            }
            at = end < 0 ? gap.size() : end + 2;
        } else {
            ++at;
        }
    }
    return false;
}

// The query's tokens and its code: the text with every comment made one blank and every
// string literal an empty one. Nothing when the query cannot be read for sure.
struct QueryCode {
    QList<sql::Token> tokens;
    QString text;
};

std::optional<QueryCode> ReadQuery(const QString& query) {
    auto tokens = sql::tokenize(query);
    if (!tokens) {
        return std::nullopt;
    }
    QueryCode code;
    qsizetype previousEnd = 0;
    const auto addGap = [&](qsizetype end) -> bool {
        const QStringView gap = QStringView(query).mid(previousEnd, end - previousEnd);
        if (gap.trimmed().isEmpty()) {
            code.text += gap;
            return true;
        }
        code.text += QLatin1Char(' ');
        return !HasNestedComment(gap);
    };
    for (const sql::Token& token : *tokens) {
        if (!addGap(token.begin)) {
            return std::nullopt;
        }
        code.text += token.kind == sql::Token::Kind::String ? QStringLiteral("''") : token.text;
        previousEnd = token.end;
    }
    if (!addGap(query.size())) {
        return std::nullopt;
    }
    code.tokens = std::move(*tokens);
    return code;
}

}  // namespace

std::optional<QString> QueryWithoutCommentsOrTexts(const QString& query) {
    auto code = ReadQuery(query);
    if (!code) {
        return std::nullopt;
    }
    return std::move(code->text);
}

QString GetTableFromQuery(const QString& query, bool keepBrackets) {
    const auto code = ReadQuery(query);
    if (!code) {
        return {};
    }
    const QList<sql::Token>& tokens = code->tokens;
    qsizetype from = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].isWord(u"FROM")) {
            if (from >= 0) {
                return {};  // a sub-query's table could be taken for the query's own
            }
            from = i;
        }
    }
    if (from < 0 || from + 1 >= tokens.size() || !tokens[from + 1].isName()) {
        return {};
    }
    // The name as written, its owner's name before it when it has one ("dbo.[Items]").
    QString name = tokens[from + 1].text;
    for (qsizetype i = from + 2;
         i + 1 < tokens.size() && tokens[i].isSymbol(u'.') && tokens[i + 1].isName(); i += 2) {
        name += QLatin1Char('.') + tokens[i + 1].text;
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
