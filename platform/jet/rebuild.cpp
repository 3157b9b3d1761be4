/*
 * Gives a table or one of its columns a new definition by building a second table, copying the
 * rows and swapping the names. Each public function supplies a change callback that edits the
 * TableDefinition; rebuildTable reads that definition, runs the callback and carries out the SQL.
 * Two guard objects fix the order: enforcement is paused before the transaction opens, and on an
 * early return the rollback runs before enforcement comes back. The Failure value tells
 * addPrimaryKey and alterColumn when the copy of the rows was what failed, so that they can word
 * the message in terms of the data.
 */
#include "platform/jet/rebuild.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

#include "platform/jet/ddl.h"
#include "platform/jet/failure.h"
#include "platform/jet/sql_tokens.h"
#include "platform/jet/table_definition.h"

namespace platform::jet {

namespace {

std::optional<int> pragmaValue(const QSqlDatabase& db, const QString& pragma) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA %1").arg(pragma)) || !query.next()) {
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// Foreign-key enforcement paused for the life of the object. Dropping the old table with
// enforcement on would delete (or cascade into) the rows of every child table.
class ForeignKeysPaused {
  public:
    explicit ForeignKeysPaused(const QSqlDatabase& db) : db_(db) {
        // The earlier state is kept so that a connection which had enforcement off does not come
        // out of a rebuild with it on.
        wereOn_ = pragmaValue(db_, QStringLiteral("foreign_keys")).value_or(0) != 0;
        if (wereOn_) {
            execStatement(db_, QStringLiteral("PRAGMA foreign_keys = OFF"), nullptr);
        }
    }
    ~ForeignKeysPaused() {
        if (wereOn_) {
            execStatement(db_, QStringLiteral("PRAGMA foreign_keys = ON"), nullptr);
        }
    }
    ForeignKeysPaused(const ForeignKeysPaused&) = delete;
    ForeignKeysPaused& operator=(const ForeignKeysPaused&) = delete;

    bool wereOn() const { return wereOn_; }
    // False when enforcement could not be paused: the connection is inside a transaction.
    bool paused() const { return pragmaValue(db_, QStringLiteral("foreign_keys")) == 0; }

  private:
    QSqlDatabase db_;
    bool wereOn_ = false;
};

// A transaction rolled back unless committed.
class Transaction {
  public:
    explicit Transaction(const QSqlDatabase& db) : db_(db) {}
    ~Transaction() {
        // After a failed begin or a successful commit open_ is false, and no ROLLBACK is sent.
        if (open_) {
            execStatement(db_, QStringLiteral("ROLLBACK"), nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin(QString* error) {
        // IMMEDIATE takes the write lock at once: a competing writer makes the rebuild fail here,
        // before anything has been read, and the definition read next cannot change before the
        // commit.
        open_ = execStatement(db_, QStringLiteral("BEGIN IMMEDIATE"), error);
        return open_;
    }
    bool commit(QString* error) {
        // When COMMIT fails, open_ stays true, so the destructor still rolls the work back.
        if (!execStatement(db_, QStringLiteral("COMMIT"), error)) {
            return false;
        }
        open_ = false;
        return true;
    }

  private:
    QSqlDatabase db_;
    bool open_ = false;
};

// The type is not part of the condition, so an index, view or trigger of that name counts as taken
// too. NOCASE matches SQLite's own treatment of names.
bool schemaHasTable(const QSqlDatabase& db, const QString& name) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = ? COLLATE NOCASE"));
    query.addBindValue(name);
    return query.exec() && query.next();
}

// Tries "Orders_rebuild", then "Orders_rebuild2", "Orders_rebuild3" and so on until the schema has
// no such name.
QString freeTableName(const QSqlDatabase& db, const QString& base) {
    QString name = base + QStringLiteral("_rebuild");
    for (int n = 2; schemaHasTable(db, name); ++n) {
        name = base + QStringLiteral("_rebuild%1").arg(n);
    }
    return name;
}

// The CREATE INDEX and CREATE TRIGGER statements of a table; dropping the table drops them.
std::optional<QStringList> dependentStatements(const QSqlDatabase& db, const QString& table,
                                               QString* error) {
    QSqlQuery query(db);
    // Rows without sql are the indexes SQLite makes itself for PRIMARY KEY and UNIQUE; they return
    // with the new CREATE TABLE. Sorting by type puts "index" before "trigger", and rowid keeps
    // the stored order within each.
    query.prepare(
        QStringLiteral("SELECT sql FROM sqlite_schema WHERE tbl_name = ? COLLATE NOCASE AND "
                       "type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY type, rowid"));
    query.addBindValue(table);
    if (!query.exec()) {
        setError(error, query.lastError().databaseText());
        return std::nullopt;
    }
    QStringList statements;
    while (query.next()) {
        statements << query.value(0).toString();
    }
    return statements;
}

// Names are listed in definition order. The copy uses this one list for both the target and the
// source, so values are matched by column name, not by position.
QString columnList(const TableDefinition& table) {
    QStringList names;
    for (const ColumnDefinition& column : table.columns) {
        names << sql::quoteName(column.name);
    }
    return names.join(QLatin1String(", "));
}

enum class Failure { None, Other, RowsDoNotFit };

// The rebuild itself. change edits the definition; on failure nothing has changed, and
// *failure tells whether it was the rows that did not fit the new definition.
bool rebuildTable(const QSqlDatabase& db, const QString& table,
                  const std::function<bool(TableDefinition&, QString*)>& change, Failure* failure,
                  QString* error) {
    *failure = Failure::Other;
    // Must precede the transaction, because enforcement cannot be switched inside one. A caller
    // who already has a transaction open is turned away by the test below, before anything is
    // written.
    ForeignKeysPaused foreignKeys(db);
    if (!foreignKeys.paused()) {
        return setError(error, QStringLiteral("Table '%1' cannot be rebuilt inside a "
                                              "transaction.")
                                   .arg(table));
    }
    Transaction transaction(db);
    if (!transaction.begin(error)) {
        return false;
    }
    auto definition = readTableDefinition(db, table, error);
    if (!definition) {
        return false;
    }
    // Copied before the callback gets the definition, and used from here on in place of the
    // caller's spelling, so the rebuilt table ends up with the name it was read with.
    const QString name = definition->name;
    const auto dependents = dependentStatements(db, name, error);
    // The index and trigger statements must be collected now, because the DROP below removes them
    // from the schema. An empty list is a normal result; nullopt means the query failed.
    if (!dependents || !change(*definition, error)) {
        return false;
    }
    const QString work = freeTableName(db, name);
    if (!execStatement(db, definition->toSql(work), error)) {
        return false;
    }
    const QString columns = columnList(*definition);
    // The new constraints meet the old rows here, so a Null in a NOT NULL column or a duplicate
    // key stops this statement. Its failure is therefore reported as RowsDoNotFit, unlike that of
    // the other steps.
    if (!execStatement(db,
                       QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                           .arg(sql::quoteName(work), columns, sql::quoteName(name)),
                       error)) {
        *failure = Failure::RowsDoNotFit;
        return false;
    }
    // The legacy rename leaves views and triggers that name the table alone: they refer to
    // the table by its name, which is the same again once the new table has it.
    const int legacy = pragmaValue(db, QStringLiteral("legacy_alter_table")).value_or(0);
    // The drop comes first because the rename needs the name to be free. The chain stops at the
    // first failure, and its last statement puts back the setting read above.
    if (!execStatement(db, QStringLiteral("DROP TABLE %1").arg(sql::quoteName(name)), error) ||
        !execStatement(db, QStringLiteral("PRAGMA legacy_alter_table = ON"), error) ||
        !execStatement(db,
                       QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                           .arg(sql::quoteName(work), sql::quoteName(name)),
                       error) ||
        !execStatement(db, QStringLiteral("PRAGMA legacy_alter_table = %1").arg(legacy), error)) {
        return false;
    }
    // The statements run with their stored text, which names the table by its final name, so they
    // have to wait for the rename. Triggers also come back after the copy and thus do not fire for
    // the copied rows.
    for (const QString& statement : *dependents) {
        if (!execStatement(db, statement, error)) {
            return false;
        }
    }
    // With enforcement off beforehand, broken references were allowed and are not checked.
    // Otherwise the check covers the whole database, since the children that refer to this table
    // are other tables; one returned row is enough to give up the change.
    if (foreignKeys.wereOn()) {
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("PRAGMA foreign_key_check"))) {
            return setError(error, check.lastError().databaseText());
        }
        if (check.next()) {
            // In a result row of foreign_key_check, column 0 is the child table and column 2 the
            // parent it refers to.
            return setError(error,
                            QStringLiteral("The change to table '%1' would break the "
                                           "relationship between '%2' and '%3'.")
                                .arg(name, check.value(0).toString(), check.value(2).toString()));
        }
    }
    if (!transaction.commit(error)) {
        return false;
    }
    *failure = Failure::None;
    return true;
}

// Adding, altering and dropping a key go through this same fallback, so the NOT NULL written for
// an unnamed key is found again under the same name.
QString keyNameOrDefault(const QString& name) {
    return name.isEmpty() ? QString::fromLatin1(kUnnamedPrimaryKey) : name;
}

// Carrying the key's name marks this NOT NULL as part of the key; one the column declared itself
// lacks the mark and survives dropPrimaryKey. The leading blank allows appending it straight to a
// column's text.
QString notNullOfKey(const QString& keyName) {
    return QStringLiteral(" CONSTRAINT %1 NOT NULL").arg(sql::quoteName(keyName));
}

// Removes text[span] and the blanks before it.
void cut(QString& text, Span span) {
    // Taking the blanks in front and leaving those behind keeps the neighbours apart. In "ID long
    // PRIMARY KEY" the span 8 to 19 grows to 7 to 19, which leaves "ID long".
    qsizetype begin = span.begin;
    while (begin > 0 && text[begin - 1].isSpace()) {
        --begin;
    }
    text.remove(begin, span.end - begin);
}

// Removes "CONSTRAINT <keyName> NOT NULL", the NOT NULL that came with the primary key.
void removeNotNullOfKey(ColumnDefinition& column, const QString& keyName) {
    const auto tokens = sql::tokenize(column.text);
    if (!tokens) {
        return;
    }
    const QList<sql::Token>& t = *tokens;
    // The pattern is four tokens long, so the search starts four from the end, and a shorter text
    // skips the loop. Going backwards matters: the offsets come from the text before any cut, and
    // a cut leaves those further left valid.
    for (qsizetype i = t.size() - 4; i >= 0; --i) {
        if (t[i].isWord(u"CONSTRAINT") &&
            t[i + 1].name().compare(keyName, Qt::CaseInsensitive) == 0 && t[i + 2].isWord(u"NOT") &&
            t[i + 3].isWord(u"NULL")) {
            cut(column.text, Span{t[i].begin, t[i + 3].end});
        }
    }
}

// Re-reads a column's text after an edit, so its flags match it.
bool reparse(ColumnDefinition& column, QString* error) {
    // The result goes into a separate object first, so a text that cannot be parsed does not
    // overwrite the column.
    auto reread = parseColumnDefinition(column.text, error);
    if (!reread) {
        return false;
    }
    column = *reread;
    return true;
}

}  // namespace

bool addPrimaryKey(const QSqlDatabase& db, const QString& table, const QString& keyName,
                   const QStringList& columns, QString* error) {
    const QString name = keyNameOrDefault(keyName);
    if (columns.isEmpty()) {
        return setError(error, QStringLiteral("The primary key '%1' names no fields.").arg(name));
    }
    auto change = [&](TableDefinition& definition, QString* why) {
        // Tested inside the callback, on the definition read under the write lock, so no other
        // connection can add a key between this test and the rebuild.
        if (definition.hasPrimaryKey()) {
            return setError(
                why, QStringLiteral("Table '%1' already has a primary key.").arg(definition.name));
        }
        QStringList keyColumns;
        for (const QString& columnName : columns) {
            ColumnDefinition* column = definition.column(columnName);
            if (!column) {
                return setError(why, QStringLiteral("The field '%1' does not exist in table "
                                                    "'%2'.")
                                         .arg(columnName, definition.name));
            }
            // SQLite accepts Nulls in most primary keys, so it takes an explicit NOT NULL to
            // refuse them. A column that already has one is left alone. Setting the flag with the
            // text keeps a column listed twice from getting the constraint twice.
            if (!column->notNull) {
                column->text += notNullOfKey(name);
                column->notNull = true;
            }
            keyColumns << sql::quoteName(column->name);
        }
        // The key is written as a table constraint even for one column, for example "CONSTRAINT
        // [PK] PRIMARY KEY ([a], [b])", which keeps the caller's column order.
        TableConstraint key;
        key.kind = TableConstraint::Kind::PrimaryKey;
        key.name = name;
        key.text = QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                       .arg(sql::quoteName(name), keyColumns.join(QLatin1String(", ")));
        definition.constraints << key;
        return true;
    };
    Failure failure = Failure::None;
    QString reason;
    if (rebuildTable(db, table, change, &failure, &reason)) {
        return true;
    }
    // SQLite's message tells the cases apart: "NOT NULL constraint failed" for Nulls, "UNIQUE
    // constraint failed" for duplicates. Failures outside the copy keep the text they came with.
    if (failure == Failure::RowsDoNotFit) {
        reason = reason.contains(QLatin1String("NOT NULL"))
                     ? QStringLiteral(
                           "The primary key '%1' cannot be added to table '%2': a key "
                           "field holds Null values.")
                           .arg(name, table)
                 : reason.contains(QLatin1String("UNIQUE"))
                     ? QStringLiteral(
                           "The primary key '%1' cannot be added to table '%2': the "
                           "key fields hold duplicate values.")
                           .arg(name, table)
                     : QStringLiteral("The primary key '%1' cannot be added to table '%2': %3")
                           .arg(name, table, reason);
    }
    return setError(error, reason);
}

bool dropPrimaryKey(const QSqlDatabase& db, const QString& table, QString* error) {
    const auto current = readTableDefinition(db, table, error);
    if (!current) {
        return false;
    }
    // Returning before rebuildTable spares the copy, and means that a table without a key gives
    // success even inside a transaction.
    if (!current->hasPrimaryKey()) {
        return true;
    }
    auto change = [](TableDefinition& definition, QString* why) {
        // The name has to be read before the constraint that holds it is removed.
        const QString keyName = keyNameOrDefault(definition.primaryKeyName());
        definition.constraints.removeIf([](const TableConstraint& constraint) {
            return constraint.kind == TableConstraint::Kind::PrimaryKey;
        });
        for (ColumnDefinition& column : definition.columns) {
            // The key may also be written in the column itself. Its span refers to the text as
            // parsed, so this cut must come before removeNotNullOfKey shortens the text; that
            // function tokenizes afresh.
            if (column.primaryKey) {
                cut(column.text, *column.primaryKey);
            }
            removeNotNullOfKey(column, keyName);
            if (!reparse(column, why)) {
                return false;
            }
        }
        return true;
    };
    Failure failure = Failure::None;
    return rebuildTable(db, table, change, &failure, error);
}

bool alterColumn(const QSqlDatabase& db, const QString& table, const QString& jetColumnDefinition,
                 QString* error) {
    // Translation and parsing are done before the rebuild, so a faulty definition is reported
    // without touching the database.
    const auto translated = translateColumnDefinition(jetColumnDefinition, error);
    if (!translated) {
        return false;
    }
    const auto replacement = parseColumnDefinition(*translated, error);
    if (!replacement) {
        return false;
    }
    auto change = [&](TableDefinition& definition, QString* why) {
        ColumnDefinition* column = definition.column(replacement->name);
        if (!column) {
            return setError(why, QStringLiteral("The field '%1' does not exist in table '%2'.")
                                     .arg(replacement->name, definition.name));
        }
        // Asked of the whole definition, because a key declared as a table constraint leaves no
        // mark in the column's own text.
        const bool inKey =
            definition.primaryKeyColumns().contains(column->name, Qt::CaseInsensitive);
        QString text = *translated;
        if (column->primaryKey) {
            // the key stays where it was: on this column
            text += u' ' + column->text.mid(column->primaryKey->begin,
                                            column->primaryKey->end - column->primaryKey->begin);
        }
        // A key column stays NOT NULL even if the new definition omits it. With key PK, "[ID]
        // text(50)" becomes "[ID] text(50) CONSTRAINT [PK] NOT NULL", which dropPrimaryKey can
        // later recognise and remove.
        if (inKey && !replacement->notNull) {
            text += notNullOfKey(keyNameOrDefault(definition.primaryKeyName()));
        }
        // Assigned last, since the key's span above is an offset into the old text.
        column->text = text;
        return reparse(*column, why);
    };
    Failure failure = Failure::None;
    QString reason;
    if (rebuildTable(db, table, change, &failure, &reason)) {
        return true;
    }
    if (failure == Failure::RowsDoNotFit) {
        reason = QStringLiteral(
                     "The data of field '%1' in table '%2' does not fit its new "
                     "definition: %3")
                     .arg(replacement->name, table, reason);
    }
    return setError(error, reason);
}

}  // namespace platform::jet
