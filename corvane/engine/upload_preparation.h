#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "corvane/engine/compression.h"
#include "corvane/engine/sync_table.h"
#include "corvane/web/background_put.h"

// The next batch's upload file, written and compressed on a thread of its own while the site
// publishes the batch before it: the site's load and the local file then take the time of
// the longer of the two instead of both. The thread reads the local copy through a
// connection of its own, by the row ids the run hands it, and touches nothing else of the
// run: neither the log, nor the translation service, nor the run's own connection. Nothing
// it does marks a row: the batch is settled only once the site has published it. Given a
// way to put it, the thread also puts the compressed file on the site, under a name the
// batch being published does not use, so that the upload too travels while the site works.
class UploadPreparation {
  public:
    // Starts writing the rows of `rowIds` (in that order) to `upload`, then compresses it
    // into upload + ".gz", then, with `put`, puts that on the site. `rowSelect` reads the
    // rows of the local copy whose row id lies between its two parameters, in row id order.
    UploadPreparation(const SyncTableDefinition& table, const QString& storeFile,
                      const QString& rowSelect, std::vector<qint64> rowIds, const QString& upload,
                      std::optional<BackgroundPut> put = std::nullopt);
    ~UploadPreparation();
    UploadPreparation(const UploadPreparation&) = delete;
    UploadPreparation& operator=(const UploadPreparation&) = delete;

    // Waits for the thread (again and again if need be). nullopt when the rows could not be read
    // this way (the run then writes the file itself); "" when upload + ".gz" is ready; else the
    // error text.
    std::optional<QString> finish();
    // Waits until the thread has done reading the local copy (it may still be compressing or
    // putting the file).
    void waitForReads();
    // After finish(): whether the site stored upload + ".gz" under the put's name.
    bool uploaded() const { return uploaded_; }

  private:
    void run();
    void readsDone();

    SyncTableDefinition table_;
    QString storeFile_;
    QString rowSelect_;
    std::vector<qint64> rowIds_;
    QString upload_;
    std::optional<QString> written_;
    std::optional<GzipFailure> compression_;
    std::optional<BackgroundPut> put_;
    bool uploaded_ = false;
    std::promise<void> readsEnded_;
    std::shared_future<void> reads_;
    // A thread of Qt's: the put's time limits are timers, which need one.
    std::unique_ptr<QThread> thread_;
};

// The database file under an SQLite connection, "" for any other connection or for one
// without a file of its own (a database in memory).
QString storeDatabaseFile(const QSqlDatabase& store);
