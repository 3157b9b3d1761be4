#pragma once

#include <QSqlDatabase>

struct sqlite3;

namespace platform::jet {

// The sqlite3 connection under an open QSQLITE connection; nullptr for any other. Qt's
// driver and this library use the same system SQLite library, so the handle is usable here.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// True for a SQLite file the engine could open only for reading (its mode, its medium): such
// a connection reads well and takes locks, and fails only at its first write.
bool openedForReadingOnly(const QSqlDatabase& db);

}  // namespace platform::jet
