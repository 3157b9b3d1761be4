#pragma once

#include <QString>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_sync.h"

// The checks of the web rows in the server work table against the source table's check
// constraints and foreign keys. A web row to be added or changed that breaks one is
// reported, marked "W" in the local copy and taken out of the work table; rows to be
// deleted stay, whatever their values. Each returns its report: empty when nothing was
// found, else the heading and numbered items. A failure is reported by the check itself
// (message, log line, error flag) and gives the empty report.

QString CheckForConstraints(const ServerSync& sync, ServerWriteBackState& state,
                            const ServerSessionFactory& sessions);

QString CheckSQLForeignKeys(const ServerSync& sync, ServerWriteBackState& state,
                            const ServerSessionFactory& sessions);
