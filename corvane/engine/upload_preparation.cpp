#include "corvane/engine/upload_preparation.h"

#include <sqlite3.h>

#include <QFile>

#include "corvane/engine/exchange_file.h"
#include "platform/jet/sqlite_handle.h"

UploadPreparation::UploadPreparation(const SyncTableDefinition& table, const QString& storeFile,
                                     const QString& rowSelect, std::vector<qint64> rowIds,
                                     const QString& upload, std::optional<BackgroundPut> put)
    : table_(table),
      storeFile_(storeFile),
      rowSelect_(rowSelect),
      rowIds_(std::move(rowIds)),
      upload_(upload),
      put_(std::move(put)),
      reads_(readsEnded_.get_future().share()),
      thread_(QThread::create([this] { run(); })) {
    thread_->start();
}

UploadPreparation::~UploadPreparation() {
    thread_->wait();
}

std::optional<QString> UploadPreparation::finish() {
    thread_->wait();
    if (!written_ || !written_->isEmpty()) {
        return written_;
    }
    return compression_ ? gzipFailureText(*compression_) : QString();
}

void UploadPreparation::waitForReads() {
    reads_.wait();
}

void UploadPreparation::readsDone() {
    try {
        readsEnded_.set_value();
    } catch (const std::future_error&) {
        // already told
    }
}

void UploadPreparation::run() {
    sqlite3* db = nullptr;
    try {
        // Read only, and without the connection's own mutex: no other thread ever uses it.
        if (sqlite3_open_v2(QFile::encodeName(storeFile_).constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 60000);
            written_ = saveStoreRowsByIdIntoFile(table_, db, rowSelect_, rowIds_, upload_);
        }
        // A reader still open on the store keeps its write-ahead log from starting over at
        // each commit of the run: the connection goes before the file is compressed.
        sqlite3_close(db);
        db = nullptr;
        readsDone();
        if (written_ && written_->isEmpty()) {
            compression_ = gzipExchangeFile(upload_);
            uploaded_ = !compression_ && put_ && put_->put(upload_ + QStringLiteral(".gz"));
        }
    } catch (...) {
        // Whatever went wrong, the run writes this batch's file itself.
        written_.reset();
        uploaded_ = false;
    }
    sqlite3_close(db);
    readsDone();
}

QString storeDatabaseFile(const QSqlDatabase& store) {
    sqlite3* db = platform::jet::sqliteHandle(store);
    const char* file = db == nullptr ? nullptr : sqlite3_db_filename(db, "main");
    return file == nullptr ? QString() : QFile::decodeName(file);
}
