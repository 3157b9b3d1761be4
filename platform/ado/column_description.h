#pragma once

#include <QString>
#include <vector>

#include "platform/ado/field_types.h"

class QSqlQuery;

namespace platform::ado {

struct ColumnDescription {
    QString name;
    FieldType type;
};

// The columns of an executed query, typed from what its driver ("QSQLITE", "QODBC",
// "QMYSQL") knows of them: the declared type for SQLite, the ODBC description of the
// statement for ODBC, the client library's type for MySQL. Call it before moving past the
// first row: an SQLite expression column is typed by the value in the current row.
std::vector<ColumnDescription> describeColumns(const QSqlQuery& query, const QString& driverName);

}  // namespace platform::ado
