/*
 * Extracts the CHECK rules from a CREATE TABLE statement, given as text or fetched from an SQLite
 * database by table name. It works on tokens rather than raw text, walks the definitions between
 * the outer parentheses and notes for each rule its column, its constraint name and its
 * expression. Text that cannot be read gives no rules instead of an error.
 */
#include "corvane/writeback/check_rules.h"

#include <QSqlQuery>

#include "platform/jet/sql_tokens.h"

namespace sql = platform::jet::sql;

namespace {

// Words that open a table constraint rather than a column definition.
bool opensTableConstraint(const sql::Token& token) {
    for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"}) {
        if (token.isWord(QString::fromLatin1(word))) {
            return true;
        }
    }
    return false;
}

}  // namespace

QList<CheckRule> checkRulesOf(const QString& createTable) {
    QList<CheckRule> rules;
    const auto tokens = sql::tokenize(createTable);
    if (!tokens) {
        return rules;
    }
    qsizetype open = 0;
    // The first opening parenthesis starts the list of definitions; what stands before it is the
    // table's name.
    while (open < tokens->size() && !(*tokens)[open].isSymbol(QLatin1Char('('))) {
        ++open;
    }
    const qsizetype close = sql::matchingParenthesis(*tokens, open);
    if (close < 0) {
        return rules;
    }
    // The body is read one definition at a time: a definition ends at a comma outside
    // parentheses.
    qsizetype start = open + 1;
    while (start < close) {
        qsizetype end = start;
        QString column;
        QString constraintName;
        // A rule that belongs to the table as a whole keeps an empty column.
        const bool tableRule = opensTableConstraint((*tokens)[start]);
        if (!tableRule && (*tokens)[start].isName()) {
            column = (*tokens)[start].name();
        }
        while (end < close && !(*tokens)[end].isSymbol(QLatin1Char(','))) {
            const sql::Token& token = (*tokens)[end];
            // The name is held until the next CHECK: qty INTEGER CONSTRAINT positive CHECK (qty >
            // 0) gives column qty, name positive and expression qty > 0.
            if (token.isWord(QString::fromLatin1("CONSTRAINT")) && end + 1 < close) {
                constraintName = (*tokens)[end + 1].name();
            }
            if (token.isSymbol(QLatin1Char('('))) {
                const qsizetype inner = sql::matchingParenthesis(*tokens, end);
                if (inner < 0) {
                    return rules;
                }
                if (end > start && (*tokens)[end - 1].isWord(QString::fromLatin1("CHECK"))) {
                    CheckRule rule;
                    rule.column = column;
                    rule.name = constraintName;
                    // Cut from the original statement by token positions, so spacing and quoting
                    // inside the expression stay as written.
                    rule.expression =
                        createTable
                            .mid((*tokens)[end].end, (*tokens)[inner].begin - (*tokens)[end].end)
                            .trimmed();
                    rules.append(rule);
                    // Cleared so that a second, unnamed CHECK in the same definition does not
                    // inherit the name.
                    constraintName.clear();
                }
                // Jumps to the closing parenthesis, so the comma in DECIMAL(10,2) or inside an
                // expression does not end the definition.
                end = inner;
            }
            ++end;
        }
        start = end + 1;
    }
    return rules;
}

QList<CheckRule> checkRulesOf(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q(db);
    // SQLite keeps the text of each CREATE TABLE in its schema table. NOCASE is needed because
    // SQLite's table names ignore letter case, while a plain comparison does not.
    q.prepare(QStringLiteral(
        "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    // A failed query and an unknown table both give an empty list, so an empty result alone does
    // not prove that the table has no rules.
    if (!q.exec() || !q.next()) {
        return {};
    }
    return checkRulesOf(q.value(0).toString());
}
