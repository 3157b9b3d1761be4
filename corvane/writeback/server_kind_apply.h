#pragma once

#include <QString>
#include <functional>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_sync.h"

// One kind of change of the work table ("D", "U" or "A") applied to the source table: by
// its set statement, or, when the source refuses that statement for some row the checks
// could not foresee, one row at a time, each inside a savepoint of its own, so that a
// refused row costs only itself. Everything runs on the apply's own session, inside its
// transaction when it has one.
struct KindStatements {
    QString kind;
    QString setStatement;  // every row of the kind at once
    bool send = true;      // false: nothing to send (a table of key columns only)
    // The statement narrowed to the work-table rows meeting a condition.
    std::function<QString(const QString& rowCondition)> rowStatement;
};

// The condition selecting one work-table row (`W`) by the local copy's key columns.
QString WorkRowCondition(const ServerSync& sync, const QString& W, const ServerRow& row);

// Applies the kind; the rows that reached the source are appended to state.reachedRows
// (they hold only once the transaction is committed). True when the set statement did it
// all; false when it was refused, after `setRefused` was told the source's reason and the
// rows were tried one by one (each refusal logged with the row's key and the reason, and
// the run marked as leaving rows behind). Throws CorvaneError when the work table cannot be
// read.
bool ApplyKind(ServerSession& source, const ServerSync& sync, ServerWriteBackState& state,
               const KindStatements& statements, bool inTransaction,
               const std::function<void(const QString& reason)>& setRefused);
