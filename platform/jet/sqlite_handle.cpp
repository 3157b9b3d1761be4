/*
 * Reaches through Qt's SQL driver to the SQLite connection beneath it, and asks that connection
 * whether its main database is read-only.
 */
#include "platform/jet/sqlite_handle.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>

namespace platform::jet {

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || db.driver() == nullptr) {
        return nullptr;
    }
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    // The variant stores the pointer itself, so its data is the address of a sqlite3*.
    return *static_cast<sqlite3* const*>(handle.constData());
}

bool openedForReadingOnly(const QSqlDatabase& db) {
    sqlite3* handle = sqliteHandle(db);
    return handle != nullptr && sqlite3_db_readonly(handle, "main") == 1;
}

}  // namespace platform::jet
