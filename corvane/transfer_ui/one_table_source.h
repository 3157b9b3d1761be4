#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "platform/ado/column_description.h"

namespace platform::ado {
class Connection;
}

// Whether a source statement hands its columns over as one stored table holds them. Only
// then does a column the source declares NOT NULL come without a Null: an outer join, or a
// view over one, gives Null for a column of the table that has no matching row, though the
// driver still calls the column NOT NULL.

// The table `statement` reads when it reads one only: a SELECT whose one FROM names a
// table (its owner's name, an alias allowed) followed by nothing but the end or a clause of
// its own (WHERE, GROUP BY, ORDER BY ...); no join, no second table, no sub-query, no union.
// The name as the catalog knows it, without quotes; nullopt otherwise.
std::optional<QString> OneTableOfStatement(const QString& statement);

// Whether `statement` reads one table of the open `source` that is a table, not a view.
bool ReadsOneStoredTable(const platform::ado::Connection& source, const QString& statement);

// Every column taken as nullable unless `statement` reads one stored table of `source`.
void KeepNotNullOfOneStoredTable(const platform::ado::Connection& source, const QString& statement,
                                 std::vector<platform::ado::ColumnDescription>& columns);
