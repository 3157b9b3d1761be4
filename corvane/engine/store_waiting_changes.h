#pragma once

#include <QString>

#include "corvane/engine/sync_table.h"

class ServerSession;
class UnreadWebMarks;

// LetSourceChangesWait on the SQL Server store: the local rows to send ("Loc" in the shadow
// [Sync_T]) of the keys of `unread`'s rows leave the shadow before anything is sent, so that
// they stay unsettled in the local copy for a later run; the rows are named, those with a
// waiting change apart, and the waiting changes counted. One query and one deletion, whatever
// the number of rows. "" on success, else the error text.
QString LetSourceChangesWaitOnStore(ServerSession& store, const SyncSettings& local,
                                    const QString& pattern, const UnreadWebMarks& unread);
