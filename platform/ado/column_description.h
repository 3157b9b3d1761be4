#pragma once

#include <QString>
#include <vector>

#include "platform/ado/field_types.h"

class QSqlQuery;
struct sqlite3_stmt;

namespace platform::ado {

struct ColumnDescription {
    QString name;
    FieldType type;
    bool notNull = false;  // the driver says the column takes no Null
    // A database file's column: its declared type ("bigint", "date", "real" ...), which tells
    // more than the Jet type it is read as; empty for other drivers and for expressions.
    QString declaredType{};
    // An SQLite column or expression (of a database file, or through SQLite's ODBC driver)
    // read as a whole number: SQLite keeps any whole number of 64 bits in it, whatever word
    // declares it.
    bool wholeNumbersOf64Bits = false;
};

// The columns of an executed query, typed from what its driver ("QSQLITE", "QODBC",
// "QMYSQL") knows of them, with whether each is declared NOT NULL (for SQLite, a column
// read straight from a table): the declared type for SQLite, the ODBC description of the
// statement for ODBC, the client library's type for MySQL. Call it before moving past the
// first row: an SQLite expression column is typed by the value in the current row.
std::vector<ColumnDescription> describeColumns(const QSqlQuery& query, const QString& driverName);

// The type of column `column` (from 0) of an SQLite statement: its declared type, or, for an
// expression, the storage class of its value in the row the statement stands on (text when
// it stands on none). The one rule for every reader of SQLite statements.
FieldType describeSqliteColumn(sqlite3_stmt* statement, int column);

}  // namespace platform::ado
