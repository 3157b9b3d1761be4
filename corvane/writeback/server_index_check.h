#pragma once

#include <QString>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_sync.h"

// The last check of the web rows in the server work table, against the source table's
// unique indexes (its primary key included):
// - a new web row whose key the source table already holds becomes a change of that row;
// - web rows to be added or changed that share the values of a unique index among
//   themselves, or with another row of the source table, are reported, marked "W" in the
//   local copy and taken out of the work table. Each such row is logged once.
// Key columns that the sync fills with a default value are left out of every index. Returns
// the report: empty when nothing was found, else the heading and numbered items. A failure
// is shown and logged, and gives the empty report; what was already changed stays so.
QString CheckSQLIndexes(const ServerSync& sync, ServerWriteBackState& state,
                        const ServerSessionFactory& sessions);
