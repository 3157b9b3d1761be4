/*
 * Settles a sent batch in the local SQLite copy on a worker thread. begin reads the listing on the
 * run's connection, folds it into ranges of consecutive row ids, opens a second connection,
 * prepares both statements on it and starts the thread. run then executes one statement per range
 * in a single transaction and leaves a failure in error_. finish joins the thread before it reads
 * error_; joining is the only synchronisation between the two threads.
 */
#include "corvane/engine/batch_settlement.h"

#include <sqlite3.h>

#include <QFile>

#include "corvane/engine/sqlite_rows.h"
#include "platform/jet/sqlite_handle.h"

namespace {

// A store another connection is writing is waited for up to a minute, as the next batch's
// reader waits, rather than failing a batch the site has already published.
constexpr int kSettlementBusyMs = 60000;

// The text describes the connection's latest failure, so it has to be fetched before another call
// on that connection.
QString storeError(sqlite3* db) {
    return QStringLiteral("Corvane - SyncStepB_optimized:") + QString::fromUtf8(sqlite3_errmsg(db));
}

}  // namespace

std::unique_ptr<BatchSettlement> BatchSettlement::begin(const QSqlDatabase& store,
                                                        const QString& storeFile,
                                                        const QString& table,
                                                        const QString& listing, QString* error) {
    sqlite3* runDb = platform::jet::sqliteHandle(store);
    if (storeFile.isEmpty() || runDb == nullptr) {
        return nullptr;
    }
    // The batch in row id order; a row whose state is Null was never a row to send.
    std::vector<Range> ranges;
    {
        SqliteStatement rows;
        if (!rows.prepare(runDb, listing.toUtf8())) {
            *error = storeError(runDb);
            return nullptr;
        }
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
            if (sqlite3_column_type(rows.get(), 1) == SQLITE_NULL) {
                continue;
            }
            const qint64 id = sqlite3_column_int64(rows.get(), 0);
            const auto* state = sqlite3_column_text(rows.get(), 1);
            // Only the exact text D means a deletion; a longer state that begins with D counts as
            // an update.
            const bool deleted = state != nullptr && state[0] == 'D' && state[1] == '\0';
            // Rows 5, 6 and 7 of one kind become the range 5 to 7. A gap has to end a range,
            // because BETWEEN would otherwise settle a row that was not in the batch; if 6 is
            // missing or skipped, the ranges are 5 to 5 and 7 to 7.
            if (!ranges.empty() && ranges.back().last + 1 == id &&
                ranges.back().deleted == deleted) {
                ranges.back().last = id;
            } else {
                ranges.push_back(Range{id, id, deleted});
            }
        }
        if (step != SQLITE_DONE) {
            *error = storeError(runDb);
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error and not a new empty database. The
    // connection can do without a mutex because one thread at a time uses it: this one until the
    // worker starts, and again after the join.
    const bool opened =
        sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db, kSettlementBusyMs) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!opened) {
        // SQLite normally returns a handle even when opening fails, and it still has to be closed;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // The statements are made here, so that a table the connection cannot write is known
    // while the run can still settle the batch itself.
    std::unique_ptr<BatchSettlement> settlement(new BatchSettlement(db, std::move(ranges)));
    for (const auto& [statement, verb] :
         {std::pair{&settlement->update_, "UPDATE %1 SET SyncStatus = 'S'"},
          std::pair{&settlement->remove_, "DELETE FROM %1"}}) {
        const QByteArray sql = (QString::fromLatin1(verb).arg(table) +
                                QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2"))
                                   .toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, statement, nullptr) != SQLITE_OK) {
            // settlement owns the connection by now, so its destructor finalizes what was prepared
            // and closes it, with no thread to join.
            return nullptr;
        }
    }
    settlement->thread_ = std::thread([s = settlement.get()] { s->run(); });
    return settlement;
}

BatchSettlement::BatchSettlement(sqlite3* db, std::vector<Range> ranges)
    : db_(db), ranges_(std::move(ranges)) {}

// The thread uses the statements until it ends, so it is joined first. The statements go before
// the connection, because sqlite3_close refuses one that still has unfinalized statements.
BatchSettlement::~BatchSettlement() {
    if (thread_.joinable()) {
        thread_.join();
    }
    sqlite3_finalize(update_);
    sqlite3_finalize(remove_);
    sqlite3_close(db_);
}

QString BatchSettlement::finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return error_;
}

void BatchSettlement::run() {
    // IMMEDIATE takes the write lock at once, so the wait for another writer happens here and not
    // in the middle of the ranges.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error_ = storeError(db_);
        return;
    }
    for (const Range& range : ranges_) {
        sqlite3_stmt* statement = range.deleted ? remove_ : update_;
        sqlite3_bind_int64(statement, 1, range.first);
        sqlite3_bind_int64(statement, 2, range.last);
        const int step = sqlite3_step(statement);
        // A statement has to be reset before it can be bound to the next range.
        sqlite3_reset(statement);
        if (step != SQLITE_DONE) {
            error_ = storeError(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error_ = storeError(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}
