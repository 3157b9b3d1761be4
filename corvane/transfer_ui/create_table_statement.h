#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ado/column_description.h"

class clsConnections;
namespace platform::ado {
class Connection;
}

// The SQL dialect a new destination table is written in.
enum class TableDialect {
    None,        // a destination whose types are not known here: no columns are proposed
    JetFile,     // a database file (Jet's type names, which the SQLite layer reads back)
    SqlServer,   // SQL Server's types
    MySql,       // a server reached through ODBC other than PostgreSQL (MariaDB as it is)
    PostgreSql,  // PostgreSQL's own types
};

// The dialect of a destination: from its provider; for ODBC, from the server the open
// `connection` reaches (nullptr when it could not be opened: MySQL's types, as before).
TableDialect TableDialectOf(const clsConnections& destination,
                            const platform::ado::Connection* connection);

// True when the open `connection` reads a Boolean back as one: PostgreSQL's ODBC driver, by
// default, hands booleans over as text, which the wizard's mapping would not pair with a
// source's Yes/No column.
bool ReadsBooleansBack(const platform::ado::Connection& connection);

// The type a new table's column needs to hold every value of the source column: its own,
// but for a database file's column, which holds more than its Jet type says (a real in eight
// bytes, a tinyint from -128 to 255, a bigint, a date, a time or a time stamp to any fraction,
// told by its declared type).
platform::ado::FieldType HeldType(const platform::ado::ColumnDescription& column);

// MariaDB's column type for a source column of that type: DOUBLE, VARCHAR(n) (CHAR(n) for a
// fixed-size text), DATE, TIME(n), DATETIME(n), BIGINT UNSIGNED, DECIMAL(p, s) … Raises
// CorvaneError for a column type it does not know.
QString MySqlColumnType(const platform::ado::FieldType& type);

// PostgreSQL's column type for a source column: timestamp(n), double precision, integer,
// bigint, varchar(n), text, boolean (smallint when the driver would not read a boolean back
// as one), numeric(p,s), bytea … Raises CorvaneError for a column type the converters do
// not know.
QString PostgreSqlColumnType(const platform::ado::FieldType& type, bool booleansReadBack = true);

// The "Create table" statement the wizard suggests for a new destination table `table`:
// one column per source column, NOT NULL where the source's description says so (the caller
// clears that where the source may yet give Null: KeepNotNullOfOneStoredTable), typed for the
// destination's dialect, and the source's key columns `key` (when any) as its primary key. Names
// are quoted with the destination's marks. Raises CorvaneError for a column type the converters do
// not know.
QString CreateTableStatement(const std::vector<platform::ado::ColumnDescription>& sourceColumns,
                             const clsConnections& destination, TableDialect dialect,
                             const QString& table, const QStringList& key = {},
                             bool booleansReadBack = true);
