#include "corvane/engine/upload_preparation.h"

#include <sqlite3.h>

#include <QFile>

#include "corvane/engine/exchange_file.h"
#include "platform/jet/sqlite_handle.h"

UploadPreparation::UploadPreparation(const SyncTableDefinition& table, const QString& storeFile,
                                     const QString& rowSelect, std::vector<qint64> rowIds,
                                     const QString& upload)
    : table_(table),
      storeFile_(storeFile),
      rowSelect_(rowSelect),
      rowIds_(std::move(rowIds)),
      upload_(upload),
      thread_([this] { run(); }) {}

UploadPreparation::~UploadPreparation() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<QString> UploadPreparation::finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
    if (!written_ || !written_->isEmpty()) {
        return written_;
    }
    return compression_ ? gzipFailureText(*compression_) : QString();
}

void UploadPreparation::run() {
    sqlite3* db = nullptr;
    try {
        // Read only, and without the connection's own mutex: no other thread ever uses it.
        if (sqlite3_open_v2(QFile::encodeName(storeFile_).constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 60000);
            written_ = saveStoreRowsByIdIntoFile(table_, db, rowSelect_, rowIds_, upload_);
            if (written_ && written_->isEmpty()) {
                compression_ = gzipExchangeFile(upload_);
            }
        }
    } catch (...) {
        // Whatever went wrong, the run writes this batch's file itself.
        written_.reset();
    }
    sqlite3_close(db);
}

QString storeDatabaseFile(const QSqlDatabase& store) {
    sqlite3* db = platform::jet::sqliteHandle(store);
    const char* file = db == nullptr ? nullptr : sqlite3_db_filename(db, "main");
    return file == nullptr ? QString() : QFile::decodeName(file);
}
