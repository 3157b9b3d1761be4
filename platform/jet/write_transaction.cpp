/*
 * Begins write transactions and guards a group of changes so that they are undone unless released.
 * The guard decides once, in its constructor, whether it owns a real transaction or nests a
 * savepoint in a running one, and release and rollback pick their statements by that choice.
 */
#include "platform/jet/write_transaction.h"

#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>

#include "platform/jet/sqlite_handle.h"

namespace platform::jet {

bool beginWriteTransaction(const QSqlDatabase& db, QSqlError* error) {
    if (sqliteHandle(db) == nullptr) {
        QSqlDatabase connection = db;
        if (connection.transaction()) {
            return true;
        }
        if (error) {
            *error = connection.lastError();
        }
        return false;
    }
    QSqlQuery begin(db);
    if (begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return true;
    }
    if (error) {
        *error = begin.lastError();
    }
    return false;
}

WriteSavepoint::WriteSavepoint(const QSqlDatabase& db, const QString& name) : db_(db), name_(name) {
    sqlite3* handle = sqliteHandle(db_);
    // Autocommit is non-zero only outside a transaction, so here this object must begin the
    // transaction and later end it.
    if (handle != nullptr && sqlite3_get_autocommit(handle) != 0) {
        ownsTransaction_ = true;
        open_ = exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        open_ = exec(QStringLiteral("SAVEPOINT ") + name_);
    }
}

WriteSavepoint::~WriteSavepoint() {
    rollback();
}

bool WriteSavepoint::exec(const QString& statement) {
    QSqlQuery query(db_);
    if (!query.exec(statement)) {
        error_ = query.lastError().databaseText();
        return false;
    }
    return true;
}

bool WriteSavepoint::release() {
    if (!open_) {
        return false;
    }
    // When this fails, open_ stays true, so the destructor still rolls back.
    if (!exec(ownsTransaction_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + name_)) {
        return false;
    }
    open_ = false;
    return true;
}

bool WriteSavepoint::rollback() {
    if (!open_) {
        return true;
    }
    // Cleared first, so the destructor does not roll back a second time after an explicit call.
    open_ = false;
    if (ownsTransaction_) {
        return exec(QStringLiteral("ROLLBACK"));
    }
    const bool undone = exec(QStringLiteral("ROLLBACK TO ") + name_);
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE takes it
    // off.
    exec(QStringLiteral("RELEASE ") + name_);
    return undone;
}

}  // namespace platform::jet
