#pragma once

#include <QString>
#include <functional>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_sync.h"
#include "corvane/writeback/server_work_table.h"

class Specifica;

// The set-based write-back into an SQL Server source: the staged web rows are copied into
// a work table of the source database, checked against the source table's rules, and
// applied by one delete, one update and one insert joined over the key.

// What the apply needs from the write-back around it.
struct ServerApplyServices {
    ServerSessionFactory sessions;
    // The unique-index check of the work table, run on the sessions given; its report.
    // Unset: CheckSQLIndexes.
    std::function<QString(const ServerSync&, ServerWriteBackState&, const ServerSessionFactory&)>
        checkIndexes;
    // Brings the local copy in line with the kinds of change that reached the source: rows
    // of applied changes and additions become "S", rows of applied deletions go; rows the
    // checks marked "W" keep their mark. Unset: SettleLocalCopyAfterApply.
    std::function<void(bool insertOk, bool updateOk, bool deleteOk)> settleLocalCopy;
    // Settles the web rows of the kinds that reached the source; a non-empty answer is
    // the web's failure text.
    std::function<QString(bool insertOk, bool updateOk, bool deleteOk)> settleWeb;
    WorkTableCopyServices copy;
};

// After the apply, and only for the kinds of change that reached the source: the local
// copy's rows matching staged rows (state.mstrCopySource) of an applied change or addition
// become "S", those matching staged rows of an applied deletion are deleted; then the rows
// the checks of this run rejected get their "W" mark back, so the next run offers them
// again. In the sync store's connection; a failure is logged and marks the write-back as
// failed.
void SettleLocalCopyAfterApply(const ServerSync& sync, ServerWriteBackState& state, bool insertOk,
                               bool updateOk, bool deleteOk);

// The services of a real run of `sync`: sessions through the ADO layer, the web settled
// through the site, mail through the run environment, the local copy settled by
// SettleLocalCopyAfterApply, the unique indexes checked by CheckSQLIndexes.
ServerApplyServices DefaultServerApplyServices(Specifica& sync);

// Applies the rows already in the work table (state.TMP_TMP) to the source table; the
// outcome is in the state's flags, the rows that reached the source in state.reachedRows.
// The checks run first; then deletions, changes and additions are applied in one
// transaction of the source, each kind by one statement, or row by row when the source
// refuses that statement (a refused row is logged and left out; the kind then counts as
// not applied as a whole). Only after the source committed are the local copy and the web
// settled. A key that cannot be found makes it apply nothing.
void SyncStepC_optimized(const ServerSync& sync, ServerWriteBackState& state,
                         const ServerApplyServices& services);

// The whole write-back into an SQL Server source, after the entry has read the sync, the
// connection values (FillTheseVariables) and the column map: copies the staged rows into
// the work table `workTable` and, when the copy succeeded, applies them. The outcome is in
// the state's flags: mblnWasAnError, mblnRowsNotSynchronized and blnSendMail (the entry
// mails the log when it is raised and mail on errors is set).
void ApplyWebRowsOnSqlServer(const ServerSync& sync, ServerWriteBackState& state,
                             const QString& workTable, const ServerApplyServices& services);

// What the entry reads before the copy: the sync's data source (its connection values,
// FillTheseVariables) and the sync itself (ReadServerSync). False with the reason when a
// needed value is missing or the sync cannot be read.
bool ReadServerWriteBack(Specifica& sync, bool manual, ServerWriteBackState* state,
                         ServerSync* described, QString* error);

// The entry of the set-based write-back into an SQL Server source: reads the sync's data
// source (its connection values, FillTheseVariables) and the sync itself (ReadServerSync),
// then copies and applies (ApplyWebRowsOnSqlServer) into the work table `workTable`, the
// staged rows coming from the shadow table, or from the manual selection table when
// `manual`. A connection string that lacks a needed value, or a sync that cannot be read,
// is logged and fails the write-back. Mails the log when a step asked for it and mail on
// errors is set. Returns the run's state: its flags are the outcome.
ServerWriteBackState WriteBackOnSqlServer(Specifica& sync, const QString& workTable, bool manual,
                                          const ServerApplyServices& services);
