#pragma once

#include <QString>

#include "corvane/writeback/query_table.h"

// Whether the web's changes can be written back through a sync's query and connection: the
// query must read one table plainly (no join, union, grouping, filter, list of tables, and no
// "as" unless `allowAs`), and the connection must not be an ODBC data source of unknown kind
// nor the old Jet 3 provider. `connection` loses the blanks around its "=" in place. Unless
// `silent`, a refusal is shown to the operator (and the ODBC refusal also logged). The query
// is read without its comments and string literals, with its line breaks and tabs taken as
// blanks, so a keyword at a line start is seen; a query whose one table cannot be told for
// sure (GetTableFromQuery gives none) is refused.
bool ICanSynchronizeBackThisQuerry(const QString& query, QString& connection, bool silent = false,
                                   bool allowAs = false);

// The table a sync's query reads, for the key look-ups of the editors and of the row-by-row
// write-back: the same reading as GetTableFromQuery, the brackets kept when asked.
QString GetFieldsFromQuery(const QString& query, bool keepBrackets);
