#pragma once

#include <QString>

struct RemoteSyncSettings;
struct RemotePlace;

// The download of the web's changes into the shadow table: the site writes the web table's
// changed rows into the exchange file (status first, then the columns in the order the
// client sends them, which is the local copy's column order), the file is downloaded,
// unpacked, described in schema.ini and read into [Sync_T] as rows of origin "Rem", all
// of them or none. Every fetched row is listed in `fetchedRows` (FetchedWebRows) for the
// run's web settlement.
//
// `downloadFile` and `schemaFile` are relative to the application folder ("tmpdb.txt",
// or "syncN/tmpdb.txt" in unattended runs). "" on success, else the error text.
QString loadWEBRecordsIntoSyncTable(const RemoteSyncSettings& sync, const RemotePlace& place,
                                    const QString& downloadFile, const QString& schemaFile,
                                    bool isESync, const QString& fetchedRows);
