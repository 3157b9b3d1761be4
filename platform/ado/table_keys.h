#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ado/connection.h"

namespace platform::ado {

// The columns through which a table identifies and links its rows, as the source's own
// catalogue tells them: SQLite files through their pragmas, ODBC sources through the
// driver's catalogue functions.
struct TableKeys {
    QStringList primaryKey;            // in key order; empty when the table has none
    QList<QStringList> foreignKeys;    // this table's columns of each foreign key
    QList<QStringList> uniqueIndexes;  // each unique index other than the primary key's
};

// Reads the keys of `table` (its name as the catalogue spells it or in other letter case).
// False with `error` when the connection is closed or the table cannot be found or read.
bool readTableKeys(const Connection& connection, const QString& table, TableKeys& keys,
                   QString* error = nullptr);

}  // namespace platform::ado
