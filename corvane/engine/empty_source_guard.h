#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/engine/sync_table.h"

// A source that gives no row while the local copy holds its rows is far more often a table
// being reloaded (an import that empties it first) or emptied by mistake than a user who
// deleted every row. Taken as deletions, the run would empty the web table and throw away the
// web's changes waiting there. So the run takes it as such only when the operator says so, as a
// folder sync does with a side found empty.
//
// Why the run of `sync` may not go on, once the source's rows are in the work table
// `workTable` (as SQL names it): "" where it may (the source gave rows, also where the load left
// them all out, the local copy holds fewer than two, the operator answered Yes). An unattended run (`silent`) may not; an
// interactive run asks, No being the default answer, and a No refuses the same way. Nothing of
// the local copy or the web is changed before.
QString EmptySourceRefusal(const QSqlDatabase& store, const SyncSettings& sync,
                           const QString& workTable, bool silent);
