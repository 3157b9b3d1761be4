#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A reset of a sync's data ("Reset e nuova esecuzione sync") is written down in the
// configuration database before its first step and forgotten after its last, so that a reset
// stopped at any moment (a crash, a kill, a web request that got no answer) is completed by the
// sync's next run, which names it until it is, instead of leaving the web table and the local
// copy out of step for good. One row a sync in table SyncResetInSospeso: the sync's name, the
// step still to take and the web database of its table.

// What is left of a reset.
enum class ResetStep : char {
    DeleteWebRows = 'C',   // the web table's rows are to be deleted, then the local copy emptied
    EmptyLocalCopy = 'L',  // the web table's rows are deleted; the local copy is to be emptied
    SendEveryRow = 'T',    // the web rows stay: the next run sends every row of the source again
};

struct PendingReset {
    ResetStep step = ResetStep::SendEveryRow;
    short webDatabase = 0;
};

// Writes down that the reset of the sync `sync` has `step` left (in place of what was written
// for it before). False, with the database's reason in `error`, when it could not.
bool RecordPendingReset(const QString& sync, const PendingReset& reset, QString* error);

// The statements that write the same down, for a transaction of the caller's on the
// configuration database.
QStringList RecordPendingResetStatements(const QString& sync, const PendingReset& reset);

// The reset of `sync` still to complete; nullopt when there is none. A table that cannot be
// read leaves the reason in `error` (empty otherwise): its reset is not known then.
std::optional<PendingReset> PendingResetOf(const QString& sync, QString* error);

// The statement that forgets the reset of `sync`, for a transaction of the caller's on the
// configuration database; and the same run on its own.
QString ForgetPendingResetStatement(const QString& sync);
bool ForgetPendingReset(const QString& sync, QString* error);
