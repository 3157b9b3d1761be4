#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace platform::jet {

// The sqlite3 connection under an open QSQLITE connection; nullptr for any other. Qt's
// driver and this library use the same system SQLite library, so the handle is usable here.
sqlite3* sqliteHandle(const QSqlDatabase& db);

}  // namespace platform::jet
