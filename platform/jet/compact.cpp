/*
 * Makes a compacted copy of a SQLite database and can put it in the original's place.
 * compactDatabase reserves the destination as an empty file, and vacuumInto fills it through a
 * SQLite connection of its own that keeps the source locked until it closes. compactInPlace does
 * this with a copy beside the database, then checks for a WAL with content and renames the copy
 * over the original. The rename comes last, so a failure in an earlier step leaves the original in
 * place, and a copy that cannot be used is deleted through removeDatabase.
 */
#include "platform/jet/compact.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/jet/failure.h"

namespace platform::jet {

namespace {

// How long the compaction waits for the other connections to let go of the file.
constexpr int kExclusiveWaitMs = 2000;

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

struct CloseSqlite {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, CloseSqlite>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

bool execSqlite(sqlite3* db, const char* statement, QString* error) {
    if (sqlite3_exec(db, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return setError(error, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return true;
}

// The compacted copy, written while this connection holds the only lock on source.
bool vacuumInto(const QString& source, const QString& destination, QString* error) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &raw,
                                   SQLITE_OPEN_READWRITE, nullptr);
    // Taken over before rc is checked, because SQLite usually hands out a connection even when
    // opening fails, and that one must be closed too.
    SqliteConnection db(raw);
    if (rc != SQLITE_OK) {
        return setError(error, QStringLiteral("Cannot open database '%1': %2")
                                   .arg(source, QString::fromUtf8(sqlite3_errstr(rc))));
    }
    sqlite3_busy_timeout(db.get(), kExclusiveWaitMs);
    QString reason;
    // In exclusive locking mode a connection keeps its locks after a transaction ends. The empty
    // transaction therefore takes the lock and the COMMIT does not give it back; the COMMIT is
    // needed because VACUUM cannot run inside a transaction.
    if (!execSqlite(db.get(), "PRAGMA locking_mode = EXCLUSIVE", &reason) ||
        !execSqlite(db.get(), "BEGIN EXCLUSIVE", &reason) ||
        !execSqlite(db.get(), "COMMIT", &reason)) {
        // The chain stops at the first failing statement, so the connection's error code still
        // belongs to it. SQLITE_BUSY means the lock was not free within kExclusiveWaitMs.
        return setError(
            error, sqlite3_errcode(db.get()) == SQLITE_BUSY
                       ? QStringLiteral("Database '%1' is in use by another process.").arg(source)
                       : QStringLiteral("Cannot compact database '%1': %2").arg(source, reason));
    }
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "VACUUM INTO ?1", -1, &rawStatement, nullptr) != SQLITE_OK) {
        return setError(error, QString::fromUtf8(sqlite3_errmsg(db.get())));
    }
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(rawStatement);
    // The file name is bound as a parameter, so a quote in the path needs no escaping.
    const QByteArray target = QFile::encodeName(destination);
    sqlite3_bind_text(statement.get(), 1, target.constData(), static_cast<int>(target.size()),
                      SQLITE_TRANSIENT);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        return setError(error, QStringLiteral("Cannot compact database '%1': %2")
                                   .arg(source, QString::fromUtf8(sqlite3_errmsg(db.get()))));
    }
    return true;
}

// An empty file counts as no content: a WAL of zero length holds no changes and does not stop
// compactInPlace.
bool hasContent(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

}  // namespace

bool compactDatabase(const QString& source, const QString& destination, QString* error) {
    if (!QFileInfo(source).isFile()) {
        return setError(error, QStringLiteral("Could not find database '%1'.").arg(source));
    }
    // VACUUM INTO accepts an empty file: creating it here makes it owner-only from the
    // start and refuses an existing destination.
    const int fd = ::open(QFile::encodeName(destination).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is saved at once, since the calls that build the message may change it.
        const int code = errno;
        return setError(
            error, code == EEXIST ? QStringLiteral("Database '%1' already exists.").arg(destination)
                                  : QStringLiteral("Cannot create database '%1': %2")
                                        .arg(destination, systemError(code)));
    }
    ::close(fd);
    if (!vacuumInto(source, destination, error)) {
        // Only a file created by this call gets here, as an existing destination was refused
        // above. No error pointer is passed, so the reason from vacuumInto is kept.
        removeDatabase(destination);
        return false;
    }
    return true;
}

bool compactInPlace(const QString& path, QString* error) {
    // The copy lies in the same directory because rename cannot move a file across file systems.
    const QString copy = path + QStringLiteral(".compact");
    // a copy left by an interrupted compaction is ours to replace
    if (!removeDatabase(copy, error) || !compactDatabase(path, copy, error)) {
        return false;
    }
    // Someone who opened the file after the copy was made may have written to it since.
    if (hasContent(path + QStringLiteral("-wal"))) {
        removeDatabase(copy);
        return setError(error,
                        QStringLiteral("Database '%1' is in use by another process.").arg(path));
    }
    // The rename puts the copy's own file in place, so the database afterwards has the copy's 0600
    // mode, whatever the mode was before.
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const int code = errno;
        removeDatabase(copy);
        return setError(error, QStringLiteral("Cannot replace database '%1' with its compacted "
                                              "copy: %2")
                                   .arg(path, systemError(code)));
    }
    return true;
}

// The database file goes first and its companions after it. The first file that cannot be deleted
// ends the loop, and those after it stay.
bool removeDatabase(const QString& path, QString* error) {
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                                path + QStringLiteral("-journal")}) {
        if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT) {
            const int code = errno;
            return setError(error,
                            QStringLiteral("Cannot delete '%1': %2").arg(file, systemError(code)));
        }
    }
    return true;
}

}  // namespace platform::jet
