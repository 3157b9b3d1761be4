/*
 * Takes CREATE TABLE text apart by tokens and puts it together again. parseCreateTable cuts the
 * token list at the commas outside inner parentheses and hands each piece to the constraint reader
 * or the column reader, which fills in the parsed fields and keeps the piece's own slice of the
 * statement. toSql joins those slices, so a change to a parsed field does not reach the new
 * statement; the slice itself has to be edited. readTableDefinition feeds the same parser with the
 * text SQLite stores.
 */
#include "platform/jet/table_definition.h"

#include <QSqlError>
#include <QSqlQuery>

#include "platform/jet/failure.h"
#include "platform/jet/sql_tokens.h"

namespace platform::jet {

namespace {

using sql::matchingParenthesis;
using sql::nameList;
using sql::Token;
using Tokens = QList<Token>;

// Words that end a column's type and start one of its constraints.
bool startsColumnConstraint(const Token& token) {
    // isWord accepts bare words only, so a quoted name such as [check] does not end a type.
    static const QStringView kWords[] = {u"CONSTRAINT", u"PRIMARY",   u"NOT",     u"NULL",
                                         u"UNIQUE",     u"CHECK",     u"DEFAULT", u"COLLATE",
                                         u"REFERENCES", u"GENERATED", u"AS"};
    for (QStringView word : kWords) {
        if (token.isWord(word)) {
            return true;
        }
    }
    return false;
}

// The slice runs from the first token to the last and so keeps the blanks and comments between
// them. tokens must not be empty.
QString textOf(const QString& statement, const Tokens& tokens) {
    const qsizetype begin = tokens.front().begin;
    return statement.mid(begin, tokens.back().end - begin);
}

// The first token is the name, the words after it are the type, and the rest is scanned for
// COLLATE, NOT NULL and PRIMARY KEY. Other constraints survive only in the column's text.
std::optional<ColumnDefinition> columnFromTokens(const QString& statement, const Tokens& tokens,
                                                 QString* error) {
    if (tokens.isEmpty() || tokens.front().kind == Token::Kind::Symbol ||
        tokens.front().kind == Token::Kind::Number) {
        setError(error, QStringLiteral("Syntax error in field definition."));
        return std::nullopt;
    }
    ColumnDefinition column;
    // SQLite also takes a string literal as a column name, so 'a' loses its quotes here.
    column.name = tokens.front().kind == Token::Kind::String
                      ? tokens.front().text.mid(1, tokens.front().text.size() - 2)
                      : tokens.front().name();
    column.offset = tokens.front().begin;
    column.text = textOf(statement, tokens);
    // Turns a statement offset into one within column.text. In "CREATE TABLE t (a int, b text)"
    // column b starts at 23 and its type at 25, so the type span is 2 to 6.
    auto local = [&](qsizetype absolute) { return absolute - column.offset; };

    qsizetype i = 1;
    // Every word up to a constraint belongs to the type: in "x DOUBLE PRECISION NOT NULL" the loop
    // stops at NOT with i at 3, and typeWord holds both type words joined by one blank.
    while (i < tokens.size() && tokens[i].isName() && !startsColumnConstraint(tokens[i])) {
        if (i == 1) {
            column.typeWord = tokens[i].name();
        } else {
            column.typeWord += u' ' + tokens[i].name();
        }
        ++i;
    }
    // With i still at 1 no type was declared, and the span stays empty.
    if (i > 1) {
        qsizetype typeEnd = tokens[i - 1].end;
        if (i < tokens.size() && tokens[i].isSymbol(u'(')) {
            const qsizetype close = matchingParenthesis(tokens, i);
            if (close < 0) {
                setError(
                    error,
                    QStringLiteral("Syntax error in field definition of '%1'.").arg(column.name));
                return std::nullopt;
            }
            // Symbols between the numbers are passed over: decimal(10,2) gives 10 and 2.
            for (qsizetype a = i + 1; a < close; ++a) {
                if (tokens[a].kind == Token::Kind::Number) {
                    column.typeArguments << tokens[a].text.toInt();
                }
            }
            typeEnd = tokens[close].end;
            i = close + 1;
        }
        // The arguments belong to the span: for "[ID] text(15) NOT NULL" it is 5 to 13, which
        // covers text(15).
        column.type = Span{local(tokens[1].begin), local(typeEnd)};
    }

    // Words inside parentheses belong to an expression or an argument list. Without the depth
    // count, CHECK (b IS NOT NULL) would mark the column itself as not null.
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.isSymbol(u'(')) {
            ++depth;
            continue;
        }
        if (token.isSymbol(u')')) {
            --depth;
            continue;
        }
        if (depth > 0) {
            continue;
        }
        const bool hasNext = i + 1 < tokens.size();
        if (token.isWord(u"COLLATE") && hasNext) {
            column.collation = tokens[i + 1].name();
        } else if (token.isWord(u"NOT") && hasNext && tokens[i + 1].isWord(u"NULL")) {
            column.notNull = true;
        } else if (token.isWord(u"PRIMARY") && hasNext && tokens[i + 1].isWord(u"KEY")) {
            // In "CONSTRAINT pk PRIMARY KEY" the word CONSTRAINT stands two tokens before PRIMARY.
            // The span has to begin there, or cutting it out of the text would leave a constraint
            // name with no constraint.
            qsizetype begin = token.begin;
            if (i >= 2 && tokens[i - 2].isWord(u"CONSTRAINT")) {
                begin = tokens[i - 2].begin;
                column.primaryKeyName = tokens[i - 1].name();
            }
            qsizetype last = i + 1;
            // Takes in what qualifies the key, up to the next constraint word: in PRIMARY KEY
            // AUTOINCREMENT NOT NULL the span ends after AUTOINCREMENT.
            while (last + 1 < tokens.size() && !startsColumnConstraint(tokens[last + 1])) {
                ++last;
            }
            column.primaryKey = Span{local(begin), local(tokens[last].end)};
        }
    }
    return column;
}

// Needs at least one token; takeItem refuses an empty item before it gets here. A CONSTRAINT with
// a name and nothing behind it comes back as Kind::Other.
TableConstraint constraintFromTokens(const QString& statement, const Tokens& tokens) {
    TableConstraint constraint;
    constraint.text = textOf(statement, tokens);
    qsizetype i = 0;
    if (tokens[0].isWord(u"CONSTRAINT") && tokens.size() > 1) {
        constraint.name = tokens[1].name();
        i = 2;
    }
    if (i >= tokens.size()) {
        return constraint;
    }
    const Token& kind = tokens[i];
    if (kind.isWord(u"PRIMARY")) {
        constraint.kind = TableConstraint::Kind::PrimaryKey;
    } else if (kind.isWord(u"UNIQUE")) {
        constraint.kind = TableConstraint::Kind::Unique;
    } else if (kind.isWord(u"CHECK")) {
        constraint.kind = TableConstraint::Kind::Check;
    } else if (kind.isWord(u"FOREIGN")) {
        constraint.kind = TableConstraint::Kind::ForeignKey;
    }
    // The parentheses of a check hold an expression, not a list of columns.
    if (constraint.kind != TableConstraint::Kind::Check) {
        // Only the first parenthesis counts: in FOREIGN KEY (a) REFERENCES t (b) it lists a, while
        // b is a column of the other table.
        for (qsizetype open = i; open < tokens.size(); ++open) {
            if (tokens[open].isSymbol(u'(')) {
                constraint.columns = nameList(tokens, open);
                break;
            }
        }
    }
    return constraint;
}

// Judges by the first word, and only when it is unquoted, so a column written [primary] stays a
// column.
bool isTableConstraint(const Tokens& tokens) {
    const Token& first = tokens.front();
    return first.isWord(u"CONSTRAINT") || first.isWord(u"PRIMARY") || first.isWord(u"UNIQUE") ||
           first.isWord(u"CHECK") || first.isWord(u"FOREIGN");
}

}  // namespace

// A key may stand among the table constraints or within a column's definition, so both lists are
// searched.
bool TableDefinition::hasPrimaryKey() const {
    for (const TableConstraint& constraint : constraints) {
        if (constraint.kind == TableConstraint::Kind::PrimaryKey) {
            return true;
        }
    }
    for (const ColumnDefinition& c : columns) {
        if (c.primaryKey) {
            return true;
        }
    }
    return false;
}

// The table constraints are asked first, as in primaryKeyColumns, so that both methods describe
// the same key. An empty result does not tell an unnamed key from a missing one; hasPrimaryKey
// does.
QString TableDefinition::primaryKeyName() const {
    for (const TableConstraint& constraint : constraints) {
        if (constraint.kind == TableConstraint::Kind::PrimaryKey) {
            return constraint.name;
        }
    }
    for (const ColumnDefinition& c : columns) {
        if (c.primaryKey) {
            return c.primaryKeyName;
        }
    }
    return {};
}

// A key written within a column's definition covers that one column, so the list then has a single
// name.
QStringList TableDefinition::primaryKeyColumns() const {
    for (const TableConstraint& constraint : constraints) {
        if (constraint.kind == TableConstraint::Kind::PrimaryKey) {
            return constraint.columns;
        }
    }
    for (const ColumnDefinition& c : columns) {
        if (c.primaryKey) {
            return {c.name};
        }
    }
    return {};
}

// The pointer leads into columns and is good only until that list changes.
ColumnDefinition* TableDefinition::column(const QString& columnName) {
    for (ColumnDefinition& c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

const ColumnDefinition* TableDefinition::column(const QString& columnName) const {
    return const_cast<TableDefinition*>(this)->column(columnName);
}

// Columns go before constraints, the order parseCreateTable insists on when it reads the result
// back.
QString TableDefinition::toSql(const QString& tableName) const {
    QStringList items;
    for (const ColumnDefinition& c : columns) {
        items << c.text;
    }
    for (const TableConstraint& constraint : constraints) {
        items << constraint.text;
    }
    QString statement = QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(sql::quoteName(tableName), items.join(QLatin1String(", ")));
    if (!options.isEmpty()) {
        statement += u' ' + options;
    }
    return statement;
}

std::optional<TableDefinition> parseCreateTable(const QString& statement, QString* error) {
    const auto tokens = sql::tokenize(statement, error);
    if (!tokens) {
        return std::nullopt;
    }
    const Tokens& t = *tokens;
    qsizetype i = 0;
    if (t.isEmpty() || !t[i].isWord(u"CREATE")) {
        setError(error, QStringLiteral("Not a CREATE TABLE statement."));
        return std::nullopt;
    }
    ++i;
    while (i < t.size() && (t[i].isWord(u"TEMP") || t[i].isWord(u"TEMPORARY"))) {
        ++i;
    }
    if (i >= t.size() || !t[i].isWord(u"TABLE")) {
        setError(error, QStringLiteral("Not a CREATE TABLE statement."));
        return std::nullopt;
    }
    ++i;
    // IF alone could be the table's name, so the three words are skipped only when they stand
    // together.
    if (i + 2 < t.size() && t[i].isWord(u"IF") && t[i + 1].isWord(u"NOT") &&
        t[i + 2].isWord(u"EXISTS")) {
        i += 3;
    }
    TableDefinition table;
    // Each name replaces the one before it, so main.t leaves t. The loop also stops at AS: CREATE
    // TABLE t AS SELECT has no column list and is refused just below.
    while (i < t.size() && !t[i].isSymbol(u'(') && !t[i].isWord(u"AS")) {
        if (t[i].isName() || t[i].kind == Token::Kind::String) {
            table.name = t[i].kind == Token::Kind::String ? t[i].text.mid(1, t[i].text.size() - 2)
                                                          : t[i].name();
        } else if (!t[i].isSymbol(u'.')) {
            break;
        }
        ++i;
    }
    if (i >= t.size() || !t[i].isSymbol(u'(') || table.name.isEmpty()) {
        setError(error, QStringLiteral("Syntax error in CREATE TABLE statement."));
        return std::nullopt;
    }
    const qsizetype close = matchingParenthesis(t, i);
    if (close < 0) {
        setError(error, QStringLiteral("Syntax error in CREATE TABLE statement: a parenthesis "
                                       "is not closed."));
        return std::nullopt;
    }
    Tokens item;
    int depth = 0;
    // Reads the piece gathered in item and empties it for the next one. An empty piece is an
    // error, which catches (a,,b), a trailing comma and an empty pair of parentheses.
    auto takeItem = [&]() -> bool {
        if (item.isEmpty()) {
            return setError(error, QStringLiteral("Syntax error in CREATE TABLE statement."));
        }
        if (isTableConstraint(item)) {
            table.constraints << constraintFromTokens(statement, item);
        } else {
            if (!table.constraints.isEmpty()) {
                return setError(error, QStringLiteral("Syntax error in CREATE TABLE statement: "
                                                      "a field follows the constraints."));
            }
            auto column = columnFromTokens(statement, item, error);
            if (!column) {
                return false;
            }
            table.columns << *column;
        }
        item.clear();
        return true;
    };
    // Inner parentheses are counted and also kept in the item. In (a decimal(10,2), b int) the
    // first comma is met at depth 1 and stays in the item; the second is met at depth 0 and ends
    // it.
    for (qsizetype k = i + 1; k < close; ++k) {
        if (t[k].isSymbol(u'(')) {
            ++depth;
        } else if (t[k].isSymbol(u')')) {
            --depth;
        } else if (depth == 0 && t[k].isSymbol(u',')) {
            if (!takeItem()) {
                return std::nullopt;
            }
            continue;
        }
        item << t[k];
    }
    // No comma follows the last item, so it is still waiting here.
    if (!takeItem()) {
        return std::nullopt;
    }
    // The rest is taken from the statement, not from the tokens, so it stays as written: ")
    // WITHOUT ROWID;" leaves WITHOUT ROWID, and toSql adds no semicolon back.
    table.options = statement.mid(t[close].end).trimmed();
    if (table.options.endsWith(u';')) {
        table.options.chop(1);
        table.options = table.options.trimmed();
    }
    return table;
}

// The spans count from the column's name, as they do for a column of a whole statement; blanks
// before the name show up in offset.
std::optional<ColumnDefinition> parseColumnDefinition(const QString& text, QString* error) {
    const auto tokens = sql::tokenize(text, error);
    if (!tokens) {
        return std::nullopt;
    }
    return columnFromTokens(text, *tokens, error);
}

std::optional<TableDefinition> readTableDefinition(const QSqlDatabase& db, const QString& table,
                                                   QString* error) {
    QSqlQuery query(db);
    // The name is bound, so it needs no quoting. SQLite's NOCASE folds ASCII letters only, so
    // other letters must match exactly.
    query.prepare(
        QStringLiteral("SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND "
                       "name = ? COLLATE NOCASE"));
    query.addBindValue(table);
    if (!query.exec()) {
        setError(error, query.lastError().databaseText());
        return std::nullopt;
    }
    if (!query.next()) {
        setError(error, QStringLiteral("The table '%1' does not exist.").arg(table));
        return std::nullopt;
    }
    const QString storedName = query.value(0).toString();
    auto definition = parseCreateTable(query.value(1).toString(), error);
    // The catalogue's name column takes the place of the name parsed from the statement.
    if (definition) {
        definition->name = storedName;
    }
    return definition;
}

}  // namespace platform::jet
