#pragma once

#include <QString>
#include <vector>

#include "platform/ado/column_description.h"

class clsConnections;

// The "Create table" statement the wizard suggests for a new destination table: one nullable
// column per source column, typed for the destination's database (Jet, SQL Server, or MySQL's
// types for a server reached through ODBC; another kind of destination gets no columns),
// with "???????" standing for the table's name.
// Raises CorvaneError for a column type the converters do not know.
QString CreateTableStatement(const std::vector<platform::ado::ColumnDescription>& sourceColumns,
                             const clsConnections& destination);
