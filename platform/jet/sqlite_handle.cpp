#include "platform/jet/sqlite_handle.h"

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
    return *static_cast<sqlite3* const*>(handle.constData());
}

}  // namespace platform::jet
