/*
 * Turns Jet data-definition statements into ones SQLite accepts by editing the original text in
 * place, so that whatever needs no change stays exactly as written. The statement is trimmed,
 * tokenized and parsed; the parsers report character offsets, each column yields edits against
 * those offsets, and the edits are applied together. Offsets are valid only for the very string
 * that was parsed, so the trimming has to come first. Running a statement first picks out the
 * ALTER TABLE forms that need a table rebuild and hands them over; the rest is translated and
 * executed directly.
 */
#include "platform/jet/ddl.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include "platform/jet/failure.h"
#include "platform/jet/jet_types.h"
#include "platform/jet/rebuild.h"
#include "platform/jet/sql_tokens.h"
#include "platform/jet/table_definition.h"

namespace platform::jet {

namespace {

using sql::Token;
using Tokens = QList<Token>;

// A replacement for the half-open range [begin, end) of the text; begin equal to end makes it a
// pure insertion.
struct Edit {
    qsizetype begin;
    qsizetype end;
    QString replacement;
};

// The ranges refer to the unedited text and must not overlap.
QString applyEdits(QString text, QList<Edit> edits) {
    // Works from the last edit back to the first, so that a replacement of another length cannot
    // shift the ranges still to be done. In "a text(50)" an insertion at 10 goes in before the
    // type at [2, 10) is replaced.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    for (const Edit& edit : edits) {
        text.replace(edit.begin, edit.end - edit.begin, edit.replacement);
    }
    return text;
}

// The edits that give one column (found at column.offset in the statement) its SQLite
// declared type, and the NOT NULL of the primary key it belongs to, if any.
bool columnEdits(const ColumnDefinition& column, const QString& keyName, QList<Edit>* edits,
                 QString* error) {
    // SQLite itself would accept a column without a type, so the refusal has to happen here.
    if (column.type.isEmpty()) {
        return setError(error, QStringLiteral("Syntax error in field definition: the field "
                                              "'%1' has no data type.")
                                   .arg(column.name));
    }
    // A type word with a space in it is refused without a lookup and ends in the same error as an
    // unknown word.
    const auto type = column.typeWord.contains(u' ')
                          ? std::nullopt
                          : jetType(column.typeWord, column.typeArguments);
    if (!type) {
        return setError(error, QStringLiteral("Syntax error in field definition: '%1' of "
                                              "field '%2' is not a data type.")
                                   .arg(column.typeWord, column.name));
    }
    *edits << Edit{column.offset + column.type.begin, column.offset + column.type.end,
                   declaredType(*type)};
    // A null keyName means the column is not in the key. A column that already says NOT NULL keeps
    // its own. The insertion goes after the whole column text, behind the type and the column's
    // other clauses.
    if (!keyName.isNull() && !column.notNull) {
        const qsizetype end = column.offset + column.text.size();
        *edits << Edit{end, end,
                       QStringLiteral(" CONSTRAINT %1 NOT NULL").arg(sql::quoteName(keyName))};
    }
    return true;
}

std::optional<QString> translateCreateTable(const QString& statement, QString* error) {
    const auto table = parseCreateTable(statement, error);
    if (!table) {
        return std::nullopt;
    }
    const QStringList keyColumns = table->primaryKeyColumns();
    QString keyName = table->primaryKeyName();
    // From here on the name is never empty, so a null name passed to columnEdits can only mean
    // "not a key column".
    if (keyName.isEmpty()) {
        keyName = QLatin1String(kUnnamedPrimaryKey);
    }
    // The loop below walks the table's columns, so a key field that matches none of them would go
    // unnoticed without this check.
    for (const QString& keyColumn : keyColumns) {
        if (!table->column(keyColumn)) {
            setError(error, QStringLiteral("The primary key names the field '%1', which table "
                                           "'%2' does not have.")
                                .arg(keyColumn, table->name));
            return std::nullopt;
        }
    }
    QList<Edit> edits;
    for (const ColumnDefinition& column : table->columns) {
        // PRIMARY KEY (id) must also find a column written as Id, or that column would miss its
        // NOT NULL.
        const bool inKey = keyColumns.contains(column.name, Qt::CaseInsensitive);
        if (!columnEdits(column, inKey ? keyName : QString(), &edits, error)) {
            return std::nullopt;
        }
    }
    return applyEdits(statement, edits);
}

// ALTER TABLE name <action> ...: what the statement asks for.
struct AlterTable {
    // Other stands for an ALTER TABLE with none of the recognized actions; it goes to SQLite as
    // written.
    enum class Action { AddColumn, AddConstraint, AlterColumn, DropConstraint, Other };
    Action action = Action::Other;
    QString table;
    // A character offset, not a token index; set only for AddColumn and AlterColumn.
    qsizetype definitionBegin = 0;  // where the column definition starts in the statement
    QString constraintName;
    bool primaryKey = false;  // ADD CONSTRAINT: the constraint is a primary key
    QStringList columns;      // ADD CONSTRAINT ... PRIMARY KEY: its columns
};

// nullopt means the statement is not treated as an ALTER TABLE at all; a result with action Other
// means it is one, but asks for nothing handled here.
std::optional<AlterTable> parseAlterTable(const Tokens& t) {
    if (t.size() < 4 || !t[0].isWord(u"ALTER") || !t[1].isWord(u"TABLE")) {
        return std::nullopt;
    }
    AlterTable alter;
    qsizetype i = 2;
    // Each name overwrites the one before, so a qualified main.T leaves T. The verb ends the name;
    // without that stop it could be taken for the table itself.
    while (i < t.size() && (t[i].isName() || t[i].isSymbol(u'.'))) {
        if (t[i].isWord(u"ADD") || t[i].isWord(u"ALTER") || t[i].isWord(u"DROP") ||
            t[i].isWord(u"RENAME")) {
            break;
        }
        if (t[i].isName()) {
            alter.table = t[i].name();
        }
        ++i;
    }
    if (i >= t.size() || alter.table.isEmpty()) {
        return alter;
    }
    const Token& verb = t[i++];
    const bool column = i < t.size() && t[i].isWord(u"COLUMN");
    // Must be tested before the general ADD branch, which would read CONSTRAINT as the name of a
    // new column.
    if (verb.isWord(u"ADD") && i < t.size() && t[i].isWord(u"CONSTRAINT")) {
        alter.action = AlterTable::Action::AddConstraint;
        if (i + 1 < t.size()) {
            alter.constraintName = t[i + 1].name();
        }
        // In "ALTER TABLE T ADD CONSTRAINT pk PRIMARY KEY (a, b)" i is 4 here: the name is token
        // 5, PRIMARY 6, KEY 7, and the search for the parenthesis starts at 8. Without a
        // parenthesis the column list stays empty.
        if (i + 3 < t.size() && t[i + 2].isWord(u"PRIMARY") && t[i + 3].isWord(u"KEY")) {
            alter.primaryKey = true;
            for (qsizetype open = i + 4; open < t.size(); ++open) {
                if (t[open].isSymbol(u'(')) {
                    alter.columns = sql::nameList(t, open);
                    break;
                }
            }
        }
    } else if ((verb.isWord(u"ADD") || verb.isWord(u"ALTER")) && (column ? i + 1 : i) < t.size()) {
        alter.action =
            verb.isWord(u"ADD") ? AlterTable::Action::AddColumn : AlterTable::Action::AlterColumn;
        // The word COLUMN is optional: in "ALTER TABLE T ADD COLUMN n long" the definition starts
        // at character 25, without COLUMN at 18.
        alter.definitionBegin = t[column ? i + 1 : i].begin;
    } else if (verb.isWord(u"DROP") && i < t.size() && t[i].isWord(u"CONSTRAINT") &&
               i + 1 < t.size()) {
        alter.action = AlterTable::Action::DropConstraint;
        alter.constraintName = t[i + 1].name();
    }
    return alter;
}

// An added column's definition runs to the end of the statement, so a semicolon left there would
// be parsed as part of it. The loop also removes several, as in "...; ;".
QString withoutTrailingSemicolon(QString text) {
    text = text.trimmed();
    while (text.endsWith(u';')) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

// Jet drops a key by its constraint name; the primary key is the one constraint that
// can be dropped here.
bool dropConstraint(const QSqlDatabase& db, const QString& table, const QString& name,
                    QString* error) {
    const auto definition = readTableDefinition(db, table, error);
    if (!definition) {
        return false;
    }
    QString keyName = definition->primaryKeyName();
    // A key stored without a name answers to the default one, so DROP CONSTRAINT PrimaryKey works
    // on it.
    if (keyName.isEmpty()) {
        keyName = QLatin1String(kUnnamedPrimaryKey);
    }
    // hasPrimaryKey is needed as well as the name: a table without a key has just been given the
    // default name above and would otherwise match.
    if (!definition->hasPrimaryKey() || keyName.compare(name, Qt::CaseInsensitive) != 0) {
        return setError(error, QStringLiteral("Table '%1' has no primary key named '%2'.")
                                   .arg(definition->name, name));
    }
    return dropPrimaryKey(db, definition->name, error);
}

}  // namespace

std::optional<QString> translateColumnDefinition(const QString& jetDefinition, QString* error) {
    const QString text = withoutTrailingSemicolon(jetDefinition);
    const auto column = parseColumnDefinition(text, error);
    if (!column) {
        return std::nullopt;
    }
    QList<Edit> edits;
    // The null key name means no NOT NULL is added: a definition on its own has no table key to
    // consult.
    if (!columnEdits(*column, QString(), &edits, error)) {
        return std::nullopt;
    }
    return applyEdits(text, edits);
}

std::optional<QString> translateDdl(const QString& jetStatement, QString* error) {
    // Statements that need no translation are returned from this trimmed copy, so they too lose
    // their final semicolon.
    const QString statement = withoutTrailingSemicolon(jetStatement);
    const auto tokens = sql::tokenize(statement, error);
    if (!tokens) {
        return std::nullopt;
    }
    const Tokens& t = *tokens;
    if (t.size() >= 2 && t[0].isWord(u"CREATE")) {
        qsizetype i = 1;
        while (i < t.size() && (t[i].isWord(u"TEMP") || t[i].isWord(u"TEMPORARY"))) {
            ++i;
        }
        if (i < t.size() && t[i].isWord(u"TABLE")) {
            // Looks for AS only before the first parenthesis, because an AS inside the column
            // list, as in a CAST, does not make this a CREATE TABLE ... AS.
            for (qsizetype k = i + 1; k < t.size() && !t[k].isSymbol(u'('); ++k) {
                if (t[k].isWord(u"AS")) {
                    return statement;  // CREATE TABLE ... AS SELECT: no types to translate
                }
            }
            return translateCreateTable(statement, error);
        }
        return statement;
    }
    const auto alter = parseAlterTable(t);
    if (!alter) {
        return statement;
    }
    switch (alter->action) {
        case AlterTable::Action::AddColumn: {
            auto definition =
                translateColumnDefinition(statement.mid(alter->definitionBegin), error);
            if (!definition) {
                return std::nullopt;
            }
            // Everything before the definition is kept: "ALTER TABLE T ADD n memo" becomes "ALTER
            // TABLE T ADD n memo text".
            return statement.left(alter->definitionBegin) + *definition;
        }
        case AlterTable::Action::AddConstraint:
        case AlterTable::Action::AlterColumn:
        case AlterTable::Action::DropConstraint:
            setError(error, QStringLiteral("This ALTER TABLE statement rebuilds the table and "
                                           "must be run with executeDdl: %1")
                                .arg(statement));
            return std::nullopt;
        case AlterTable::Action::Other:
            break;
    }
    return statement;
}

bool executeDdl(const QSqlDatabase& db, const QString& jetStatement, QString* error) {
    const QString statement = withoutTrailingSemicolon(jetStatement);
    const auto tokens = sql::tokenize(statement, error);
    if (!tokens) {
        return false;
    }
    // The rebuilding forms must be caught before translateDdl, which answers them with an error.
    if (const auto alter = parseAlterTable(*tokens)) {
        switch (alter->action) {
            case AlterTable::Action::AddConstraint:
                if (!alter->primaryKey) {
                    return setError(error, QStringLiteral("Only a PRIMARY KEY constraint can be "
                                                          "added to an existing table: %1")
                                               .arg(statement));
                }
                return addPrimaryKey(db, alter->table, alter->constraintName, alter->columns,
                                     error);
            case AlterTable::Action::AlterColumn:
                // The definition is handed over still in Jet's words, not yet translated.
                return alterColumn(db, alter->table, statement.mid(alter->definitionBegin), error);
            case AlterTable::Action::DropConstraint:
                return dropConstraint(db, alter->table, alter->constraintName, error);
            // ADD COLUMN and Other leave the switch and take the ordinary path of translation and
            // execution.
            default:
                break;
        }
    }
    const auto translated = translateDdl(statement, error);
    if (!translated) {
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(*translated)) {
        return setError(error, query.lastError().databaseText());
    }
    return true;
}

}  // namespace platform::jet
