#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/engine/sync_table.h"

// A source that gives no row, or fewer than half the rows its local copy holds, is far more
// often a table being reloaded (an import that empties it first and is still filling it) or
// emptied by mistake than a user who deleted most of its rows. Taken as deletions, the run
// would empty the web table and throw away the web's changes waiting there. So the run takes
// it as such only when the operator says so, as a folder sync does with a side found empty:
// by answering Yes in the window, or by starting the job with kAllowDeletionsOption.
//
// Why the run of `sync` may not go on, once the source's rows are in the work table
// `workTable` (as SQL names it) and `leftOut` of them were left out by the load (their keys),
// which the source gave all the same: "" where it may (the source gave at least half the
// local copy's rows, those left out counted, the local copy holds fewer than two,
// the job carries the option, the operator answered Yes). An unattended run (`silent`) without
// the option may not; an interactive run asks, No being the default answer, and a No refuses
// the same way. The refusal and the question say how many rows would go and name the first
// few by their keys. Nothing of the local copy or the web is changed before.
QString EmptySourceRefusal(const QSqlDatabase& store, const SyncSettings& sync,
                           const QString& workTable, qint64 leftOut, bool silent);
