#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "corvane/engine/sync_table.h"

// The statements of the local exploration, in the store's dialect. Every condition is
// built term by term from the column list, so that no column name can change a statement.

struct ExplorationNames {
    QString table;               // the local copy T, bare
    QString workTable;           // W as it stands in SQL: "[__tmp_tmp_tmp__]"
    QStringList keys;            // the primary key's columns
    QList<SyncColumn> compared;  // every column but "SyncStatus", in definition order
    QStringList allColumns;      // every column, the status included
    bool remoteWins = false;     // Priorità 1
    bool writesBack = false;     // "W" rows are owed to the source, never compared with it
};

// The names of a sync's exploration with the work table W: the key, the compared columns
// (every one but "SyncStatus") and every column, in definition order.
ExplorationNames explorationNames(const SyncSettings& sync, const QString& workTable);

struct ExplorationStatements {
    QString clearUnsent;               // phase 1
    QList<QStringList> changedGroups;  // phase 2: per group of up to 30 columns
    QString deleted;                   // phase 3
    QStringList reappearingGroups;     // phase 4: per group
    QStringList newRows;               // the new-row statements
    // When set, the first new-row statement is run window by window instead: the same
    // statement kept to the work table's rowids first..last, as SQLite gathers every row
    // such a statement reads from the table it writes before writing any. workRowids
    // gives the work table's rowids in order.
    std::function<QString(qint64 first, qint64 last)> newRowsWindow;
    QString workRowids;
    // When set, a query answering 1 when the local copy has rows; when it has none, the
    // new-row statements give way to newRowsIntoEmptyCopy.
    QString localCopyHasRows;
    QString newRowsIntoEmptyCopy;
};

// The store dialect: one implementation per kind of store.
class ExplorationDialect {
  public:
    virtual ~ExplorationDialect() = default;
    virtual QString dropWorkTable(const ExplorationNames& n) const = 0;
    virtual QStringList createWorkTable(const ExplorationNames& n,
                                        const QStringList& declaredTypes) const = 0;
    virtual ExplorationStatements statements(const ExplorationNames& n) const = 0;
};

// SQLite (the Jet store's replacement): text values compared byte for byte where the
// changes are sought, without regard to case for re-appearing rows, as the Jet store did.
const ExplorationDialect& sqliteExplorationDialect();

// The SQLite work table with its single key column as its rowid, for a load that gives
// the key's values as whole numbers in rising order: the rows go in keyed and in the
// source's order, and each is found by its key in one search. None when the key is not
// one column with the affinity of "integer".
std::optional<QString> sqliteWorkTableKeyedByRowid(const ExplorationNames& n,
                                                   const QStringList& declaredTypes);

// Pieces of the SQLite dialect's statements: the key join of the local copy with the work
// table ("[T].[k] = W.[k]", joined by " and "), the states examined for changes, and one
// term a column of a group, true when the column's values differ, byte for byte or, as for
// rows back in the source, ignoring case.
QString sqliteKeyJoin(const ExplorationNames& n);
QString sqliteExaminedStates(const ExplorationNames& n);
QStringList sqliteGroupDifferences(const ExplorationNames& n, const QList<SyncColumn>& group,
                                   bool ignoringCase);

// The column groups of at most 30 columns each.
QList<QList<SyncColumn>> columnGroups(const QList<SyncColumn>& columns);

inline constexpr int kColumnsPerGroup = 30;

// SQL Server (the optional store of the sync tables): its own update-from-join forms; the
// long wide texts (ntext) are left out of the comparison, which the store's procedure
// makes. Built and checked on their text here; run only where such a store is set up.
const ExplorationDialect& tsqlExplorationDialect();

// Its key join K of the local copy with the work table ("[T].[k] = W.[k]", joined by
// " and "), and the states examined for changes, "('U','S')" or "('U','S','W')".
QString tsqlExplorationKeyJoin(const ExplorationNames& n);
QString tsqlExaminedStates(const ExplorationNames& n);

// The ntext columns of a table, "[name]" each, in definition order: the store procedure's
// large-text list.
QStringList largeTextColumns(const QList<SyncColumn>& columns);
