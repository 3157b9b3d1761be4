/*
 * A thread started by the constructor polls the lock and passes what it sees through two atomics,
 * so callers get their figures without touching the SQLite connection.
 */
#include "bench/engine/lock_probe.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QFile>

#include <chrono>

LockProbe::LockProbe(const QString& databaseFile) {
    sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db_, SQLITE_OPEN_READWRITE,
                    nullptr);
    thread_ = std::thread([this] { watch(); });
}

LockProbe::~LockProbe() {
    // The thread must have ended before the connection closes, because watch() uses db_ until it
    // returns.
    stop_ = true;
    thread_.join();
    sqlite3_close(db_);
}

qint64 LockProbe::takeLongestHold() {
    return longest_.exchange(0);
}

qint64 LockProbe::currentHold() const {
    const qint64 since = heldSince_.load();
    return since == 0 ? 0 : QDateTime::currentMSecsSinceEpoch() - since;
}

void LockProbe::watch() {
    while (!stop_) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            // First refused at 1000 and granted at 1060, a hold counts as 60; one still running
            // reaches longest_ only when it ends.
            if (const qint64 since = heldSince_.exchange(0); since != 0) {
                const qint64 held = now - since;
                if (held > longest_.load()) {
                    longest_ = held;
                }
            }
        } else if (heldSince_.load() == 0) {
            heldSince_ = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
