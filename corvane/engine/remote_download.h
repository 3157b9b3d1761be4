#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include "corvane/engine/sync_table.h"

class FetchedWebRows;
class UnreadWebMarks;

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
// or "syncN/tmpdb.txt" in unattended runs). "" on success, else the error text; `rowsRead`,
// when given, takes the number of rows read. The rows of a mark the site does not read are
// named in the log, or handed to `unread` when given, for the caller to name.
QString loadWEBRecordsIntoSyncTable(const RemoteSyncSettings& sync, const RemotePlace& place,
                                    const QString& downloadFile, const QString& schemaFile,
                                    bool isESync, const QString& fetchedRows,
                                    qint64* rowsRead = nullptr, UnreadWebMarks* unread = nullptr);

// Asks the site for the web's changed rows, downloads the compressed file into `local` +
// ".gz" and unpacks it into `local` (any older copy removed first). "" on success, else the
// error text.
QString fetchWebChanges(const RemoteSyncSettings& sync, const QString& local,
                        const QString& downloadFile, bool isESync);

// Why a download's file cannot be read.
struct DownloadFailure {
    QString text;
};

// One line of the downloaded file as the local copy takes it: the status, then one value
// per column (a Null text key a blank), and its entry in the run's fetched-rows list.
struct FetchedRow {
    QVariantList values;
    QStringList keyTerms;
    QStringList rowTerms;
    bool deleted = false;
    void listIn(FetchedWebRows& fetched) const;
};

// Reads the fields of line `line` into `row`; a value that does not fit its column raises
// the download's failure, which names the line and column.
void readFetchedRow(const QList<SyncColumn>& columns, const QList<bool>& isKey,
                    const QList<std::optional<QString>>& fields, const QString& pattern,
                    qint64 line, FetchedRow& row);
