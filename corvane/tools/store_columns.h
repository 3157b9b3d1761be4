#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::jet {
struct Table;
}

// The shape a sync's two tables take on the SQL Server store when they are moved there
// from the configuration database, and the statements that make them and load them.
namespace corvane::tools {

// One column of the store's tables after their fixed leading columns.
struct StoreColumn {
    QString name;
    int adoType = 0;
    int definedSize = 0;
    bool key = false;
};

// The local table's columns that the store keeps: all but SyncStatus and the kinds of
// column the store cannot hold (raw bytes, GUIDs, variants ...), ascending by name without
// regard to case, names that compare equal in the table's own order.
QList<StoreColumn> StoreColumns(const platform::jet::Table& table);

// The primary key's columns of the local table, in key order. Raises CorvaneError when the
// table has none: a sync table on the store is always keyed.
QStringList StoreKeyColumns(const platform::jet::Table& table);

// "Drop table [T]" and "Drop table [Sync_T]": a table that is not there is no failure.
QStringList StoreDropStatements(const QString& table);

// The two CREATE TABLE statements and the two primary keys of the sync `table` on the
// store, in the order they run.
QStringList StoreCreateStatements(const QString& table, const QList<StoreColumn>& columns,
                                  const QStringList& keyColumns);

// The BULK INSERT of the bulk file in `folder` (ending in the folder separator) into
// `table`, CR LF after every line.
QString BulkInsertStatement(const QString& table, const QString& folder);

}  // namespace corvane::tools
