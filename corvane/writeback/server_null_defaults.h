#pragma once

#include <QString>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_sync.h"

// Before the web rows are copied to the server, the Nulls of the staged rows in every
// column that the source table declares NOT NULL are filled: with the column's default on
// the server, else 0, '1900-01-01' or '' by the column's kind.

// The statement that fills the Nulls of one column of the staged rows `table`: in the
// configuration database's dialect, or in the server store's when `serverStore`.
QString NullFillStatement(const QString& table, const QString& column, const QString& value,
                          bool serverStore);

// The fill value of a NOT NULL column of ADO type `type` whose server default is
// `serverDefault` (as the server writes it, in parentheses; Null when there is none).
// Empty for a type without fill value and no default.
QString NullFillValue(platform::ado::DataType type, const QVariant& serverDefault);

// Fills the staged rows (state.mstrCopySource). A failure is reported (message, log line,
// error flag) and leaves the columns not yet treated as they are.
void TransformDataToCanCopiedIntoSQLServer(const ServerSync& sync, ServerWriteBackState& state,
                                           const ServerSessionFactory& sessions);
