/*
 * Decides from the tokens of a statement, then from the catalog of the connection, whether the NOT
 * NULL marks of its columns can be relied on. OneTableOfStatement accepts a narrow form of SELECT
 * and refuses whatever it does not recognise, ReadsOneStoredTable looks the resulting name up, and
 * KeepNotNullOfOneStoredTable clears the marks when either step fails. A wrong refusal only makes
 * columns nullable, so doubtful statements are refused.
 */
#include "corvane/transfer_ui/one_table_source.h"

#include <QStringList>

#include "platform/ado/connection.h"
#include "platform/ado/schema.h"
#include "platform/jet/sql_tokens.h"

namespace {

namespace sql = platform::jet::sql;

// A word that ends the FROM clause of a one-table statement.
bool endsFromClause(const sql::Token& token) {
    // These words can stand directly after the table name, where they would otherwise be taken for
    // its alias.
    for (const char16_t* word : {u"WHERE", u"GROUP", u"ORDER", u"HAVING", u"LIMIT", u"OFFSET",
                                 u"FETCH", u"FOR", u"WINDOW", u"OPTION"}) {
        if (token.isWord(word)) {
            return true;
        }
    }
    return false;
}

bool isSetOperation(const sql::Token& token) {
    return token.isWord(u"UNION") || token.isWord(u"INTERSECT") || token.isWord(u"EXCEPT") ||
           token.isWord(u"MINUS");
}

}  // namespace

std::optional<QString> OneTableOfStatement(const QString& statement) {
    const auto read = sql::tokenize(statement);
    // The first token must be SELECT, so a statement opening with WITH is refused here.
    if (!read || read->isEmpty() || !read->front().isWord(u"SELECT")) {
        return std::nullopt;
    }
    const QList<sql::Token>& tokens = *read;
    const qsizetype count = tokens.size();
    qsizetype from = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (isSetOperation(tokens[i])) {
            return std::nullopt;
        }
        if (tokens[i].isWord(u"FROM")) {
            // Each FROM token counts, also one inside a function such as EXTRACT(YEAR FROM d), so
            // such a statement is refused as well.
            if (from >= 0) {
                return std::nullopt;  // a sub-query or a second statement
            }
            from = i;
        }
    }
    qsizetype at = from + 1;
    if (from < 0 || at >= count || !tokens[at].isName()) {
        return std::nullopt;
    }
    // The table's own name is the last part of "owner.table".
    QString table = tokens[at++].name();
    // Each pass keeps the later part: for db.dbo.Orders the name goes from db to dbo to Orders.
    while (at + 1 < count && tokens[at].isSymbol(u'.') && tokens[at + 1].isName()) {
        table = tokens[at + 1].name();
        at += 2;
    }
    if (at < count && tokens[at].isWord(u"AS")) {
        if (++at >= count || !tokens[at].isName()) {
            return std::nullopt;
        }
        ++at;
    } else if (at < count && tokens[at].isName() && !endsFromClause(tokens[at])) {
        ++at;  // an alias; "LEFT" or "INNER" read so are followed by JOIN, refused below
    }
    // The end is tested first because tokens[at] does not exist there. In "FROM t x, u" the comma
    // stops the reading after the alias x and matches none of the three endings, so the statement
    // is refused.
    const bool ends =
        at == count || (at + 1 == count && tokens[at].isSymbol(u';')) || endsFromClause(tokens[at]);
    return ends ? std::optional<QString>(table) : std::nullopt;
}

bool ReadsOneStoredTable(const platform::ado::Connection& source, const QString& statement) {
    const std::optional<QString> table = OneTableOfStatement(statement);
    if (!table || !source.IsOpen()) {
        return false;
    }
    bool isTable = false;
    // The owner was dropped from the name, so several entries may match. The loop runs on after a
    // table is found, since one match of another type is enough to refuse.
    for (const platform::ado::TableEntry& entry : platform::ado::listTables(source)) {
        if (entry.name.compare(*table, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (entry.type != QLatin1String("TABLE")) {
            return false;  // a view of that name, which may join
        }
        isTable = true;
    }
    return isTable;
}

void KeepNotNullOfOneStoredTable(const platform::ado::Connection& source, const QString& statement,
                                 std::vector<platform::ado::ColumnDescription>& columns) {
    if (ReadsOneStoredTable(source, statement)) {
        return;
    }
    for (platform::ado::ColumnDescription& column : columns) {
        column.notNull = false;
    }
}
