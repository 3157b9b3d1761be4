#pragma once

#include <QString>
#include <QStringList>

#include "platform/ado/server_session.h"

// The statements of the set-based send: a work table on the side's own database is filled
// with the rows to send, then a few statements apply all of them at once. Two dialects:
// SQL Server's, and that of the file databases (SQLite under the Jet provider).

enum class SendDialect { SqlServer, FileDatabase };

// True for a side sent set-based: a SQL Server ("sqloledb") or a Jet 4 database; every
// other provider is sent row by row.
bool SendsSetBased(const QString& providerText);
SendDialect DialectOf(const QString& providerText);

// What the set-based statements of one side are built from. Names are bare; `left` and
// `right` are the side's identifier quotes.
struct SetBasedTarget {
    QString left;
    QString right;
    QString table;  // the side's real table
    QString work;   // the work table on the same database
    QStringList columns;
    QStringList keys;
    // The mark of a new row whose key the real table already holds: "U" overwrites the
    // row there (the side being written lost the conflict), "V" leaves it alone.
    QString existingNewRow;
    QStringList defaultNames;   // columns that get a stored default value on insert
    QStringList defaultValues;  // their SQL expressions, in the same order
    // When given (a file database's work table, which then has the column
    // kChangedColumnsName): per column, the name by which a row's changed columns name it,
    // empty for one always written. An update writes only the columns its row changed.
    QStringList changeNames;

    QString q(const QString& name) const { return left + name + right; }
};

// The work table's column of the names of the columns each row changed ("|c1|c3|"; Null
// for all of them).
inline constexpr char kChangedColumnsName[] = "SyncColumns";

// The columns a single update assigns at most.
inline constexpr int kColumnsPerUpdate = 30;

// The statements that apply the work table, in order: the re-marking of new rows whose key
// exists, one update per group of columns, the deletion, the insertion.
QStringList SetBasedStatements(SendDialect dialect, const SetBasedTarget& target);

// The statements that open, commit and abandon the send's transaction.
QString BeginSend(SendDialect dialect);
QString CommitSend(SendDialect dialect);
QString RollbackSend(SendDialect dialect);

// The statements that make an empty work table like the real table's columns on SQL
// Server: drop, create from one row, empty. `catalog` is used by the retry that turns on
// the database's select-into option.
QString DropWorkTable(const SetBasedTarget& target);
// The drop of the work table in the side's own words: a file database's, which names no
// table that may be missing, or SQL Server's above.
QString DropWorkTable(SendDialect dialect, const SetBasedTarget& target);
QString CreateWorkTableFromRow(const SetBasedTarget& target);
QString EnableSelectInto(const QString& catalog);
QString EmptyWorkTable(const SetBasedTarget& target);

// The SQL Server work table made again with every column nullable, from the columns the
// server describes for the one made by select-into (which keeps the real columns' NOT
// NULL): "Create table [W] ([c] <type> null, ...)". Raises CorvaneError for a column type
// SQL Server has no definition for.
QString CreateNullableWorkTable(const SetBasedTarget& target,
                                const QList<ServerColumnType>& described);

// The file database's work table, declared with the real columns' own declared types
// (`declaredTypes` in the order of `target.columns`), so values keep their storage.
QString CreateFileWorkTable(const SetBasedTarget& target, const QStringList& declaredTypes);
// Its index on the key columns: each statement then finds a row's partner by key, whichever
// table it walks.
QString IndexFileWorkTable(const SetBasedTarget& target);

// The script of the copy into the work table: each work column from the local column it
// stands for (`from[i]` into `to[i]`), then the row's mark (and, `withChangedColumns`, the
// names of the columns the row changed).
QString ChangeCopyScript(const QStringList& from, const QStringList& to,
                         bool withChangedColumns = false);

// A direction's whole script (its entry function "Main" and the functions it calls) with
// the copy of the row's mark (and, `withChangedColumns`, of its changed columns) before each
// "Main = DTSTransformStat_OK", in any letter case.
QString WithStatusLine(const QString& script, bool withChangedColumns = false);
