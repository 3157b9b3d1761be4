#pragma once

#include <QString>

#include "corvane/engine/exploration.h"
#include "corvane/engine/store_run.h"

// The local exploration of a full run on the SQL Server store: the source exported to the
// export file (a text-file source read by its layout and written in the same form), the file
// loaded into the work table on the store through a transfer package
// (rows of a duplicated key left out, the work table keyed), then the local copy's rows
// marked against it in T-SQL: "U" changed (long wide texts by the store's procedure), "D"
// gone from the source, "U" re-appearing with other values, "A" new. `place` gives the run
// folder, the work table and the source; errorText is "" on success, else why the step
// failed; a file that could not be made ready for the store never passes for an empty
// source.
void SyncStepA_onStore(const SyncSettings& sync, const ExplorationPlace& place,
                       const StorePlace& store, QString& errorText);

// The step-A work table of a fetch-only run on the store: an empty copy of the local copy,
// linked into the configuration database. Raises CorvaneError when it cannot be made.
void makeEmptyStepATableOnStore(const SyncSettings& sync, const StorePlace& store,
                                const QString& W);
