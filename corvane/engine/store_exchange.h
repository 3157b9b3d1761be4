#pragma once

#include <QString>

#include "corvane/engine/store_run.h"

struct RemoteSyncSettings;
struct RemotePlace;

// The remote exchange of one run on the SQL Server store, in T-SQL: the local changes
// gathered in the shadow table ("Loc"), the web's changes downloaded beside them ("Rem")
// through the shared folder and a transfer package, conflicts settled by the priority, the
// web rows applied to the local copy, the local rows uploaded and published in batches and
// settled locally, and, when no write-back follows, the fetched web rows settled on the
// web. "" on success, else the error text.
QString SyncStepB_onStore(const RemoteSyncSettings& sync, const RemotePlace& place,
                          const StorePlace& store, int priority, bool isESync);

// The download of the web's changes on the SQL Server store: the site's file fetched and
// unpacked, rewritten in the layout the transfer package reads (the status first, texts
// quoted with quotes doubled, Null an empty field, a Null text key a blank) and listed for
// the run's web settlement, copied into the shared folder, loaded into the emptied step-A
// work table and copied from there into the shadow table as rows of origin "Rem".
QString loadWEBRecordsIntoStore(const RemoteSyncSettings& sync, const RemotePlace& place,
                                const StorePlace& store, bool isESync, const QString& fetchedRows);
