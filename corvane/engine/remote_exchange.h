#pragma once

#include <QString>

struct RemoteSyncSettings;
struct RemotePlace;

// The remote exchange of one run: the local changes gathered in the shadow table ("Loc"),
// the web's changes downloaded beside them ("Rem"), conflicts settled by the priority
// (0: the local row wins, else the web row), the web rows applied to the local copy ("W",
// or "R" for a web deletion), the local rows uploaded and published in batches and
// settled locally ("S", or removed when deleted), and, when no write-back follows, the
// fetched web rows settled on the web. "" on success, else the error text; batches
// published before a failure stay settled on both sides.
QString SyncStepB_optimized(const RemoteSyncSettings& sync, const RemotePlace& place, int priority,
                            bool isESync);

// Rows per upload batch: 100000.
inline constexpr int kUploadBatchRows = 100000;
// Tests use smaller batches (a test's process, or CORVANE_TEST_UPLOAD_BATCH_ROWS for a whole
// process); 0 restores the default.
void setUploadBatchRowsForTesting(int rows);
int uploadBatchRows();

// The local upload file beside `name` that every other batch is written to when batches
// travel under two names: "tmpdb.txt" gives "tmpdb_2.txt".
QString secondUploadFile(const QString& name);

// Sends one batch's upload file: compressed, put on the site under `remote` and published
// into the sync's web table. "" on success, else the error text.
QString publishUploadFile(const RemoteSyncSettings& sync, const QString& upload,
                          const QString& remote, bool isESync);
