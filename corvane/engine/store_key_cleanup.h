#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "corvane/engine/sync_table.h"

class ServerSession;

// The duplicate keys of the work table `W` on the SQL Server store: every row of a key that
// occurs more than once is removed (none of them is synchronised, as the log says), the
// keys logged under the heading that says so, each as "k = value;" per key column;
// gblnSomeRowsSkipped is set. Key values are matched by their type: numbers with a point,
// dates in the export's pattern, texts quoted, Booleans 1 and 0, Null with "Is NULL". True
// when the table had no duplicate key; false when it had, or after an error (shown and
// logged), for instance a key column of a type no condition can be written for: such a
// table keeps every row, so no row outside a group is ever removed.
bool DeleteDuplicatesOnStore(ServerSession& store, const SyncTableDefinition& table,
                             const QStringList& keyColumns, const QString& W);

// The condition that key column `column` of a store table holds `value`, as
// DeleteDuplicatesOnStore writes it ("[Codice]='K1'", "[Qta]=5", "[Codice] Is NULL"); nullopt,
// with the reason in `why`, where no condition can be written for it.
std::optional<QString> StoreKeyCondition(const SyncColumn& column, const QVariant& value,
                                         QString* why);
