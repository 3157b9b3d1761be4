#pragma once

#include <QString>

// Compaction: the live rows copied into a fresh file by SQLite's VACUUM INTO, which leaves
// out the free pages that dropped work tables leave behind.
namespace platform::jet {

// Writes a compacted copy of source to destination (owner-only); source is not changed.
// destination must not exist. Fails while any other connection has source open: a
// compaction is only meaningful when nobody is writing.
bool compactDatabase(const QString& source, const QString& destination, QString* error = nullptr);

// Compacts the database at path in place: a compacted copy beside it replaces the file
// in one rename. On any failure the original is left as it was and the copy is removed.
bool compactInPlace(const QString& path, QString* error = nullptr);

// Deletes a database file with its WAL companions (path-wal, path-shm); a WAL file left
// beside a different database file would be replayed into it. A missing file is no error.
bool removeDatabase(const QString& path, QString* error = nullptr);

}  // namespace platform::jet
