#pragma once

#include <QString>

#include <functional>

struct sqlite3;

// How a connection waits for a lock another connection holds.
//
// A statement kept waiting by another connection's lock waits up to the busy time-out
// (kBusyTimeoutMs) and then fails with "database is locked". A run's writing transaction
// may hold the write lock longer than that (a sync that changes millions of rows marks
// them all in one transaction, so that a run killed at any moment leaves none of them
// marked), so a connection waiting for the write lock of another live process keeps
// waiting, up to kLongestWriterWaitMs, and says so once the wait has lasted a tenth of the
// busy time-out. A process that dies gives its locks back at once; one that is stopped (or
// a zombie) never gives them back while it stays so: a holder that stayed stopped, without
// running at all, through the whole busy time-out is given up, and the statement fails as
// locked; once a wait has given it up, later statements blocked by that same process fail
// at once while it has still not run. A holder stopped now and then (paused, or traced by a
// debugger) is waited for as a live one. The lock of another connection of the same
// process is waited for only up to the busy time-out: that connection may itself be
// waiting for this one.
namespace platform::jet {

// How long a statement waits for another process's write, at most, before it fails.
inline constexpr int kLongestWriterWaitMs = 10 * 60 * 1000;

// Makes the connection wait for locks as described above.
void waitForLocks(sqlite3* db);

// Called once when a connection has waited a tenth of the busy time-out for the write of
// the process `pid` on `databaseFile`. It is called from inside SQLite: it must not use
// the waiting connection (nor the texts kept in its database). None: no report.
using WriterWaitReport = std::function<void(qint64 pid, const QString& databaseFile)>;
void setWriterWaitReport(WriterWaitReport report);

// Called once when a wait gives up the write of the process `pid` on `databaseFile`
// because that process stayed stopped (or a zombie) through the busy time-out; the statement that
// waited then fails. The same rules as for the wait report hold. None: no report.
void setStoppedWriterReport(WriterWaitReport report);

// While one lives, the statements of this thread do not wait for any lock: a statement that
// finds the database locked fails at once. For a probe whose answer does not need the lock.
class NoWaitForLocks {
  public:
    NoWaitForLocks();
    ~NoWaitForLocks();
    NoWaitForLocks(const NoWaitForLocks&) = delete;
    NoWaitForLocks& operator=(const NoWaitForLocks&) = delete;
};

// The busy time-out of every connection, in milliseconds; 0 gives back kBusyTimeoutMs.
// Tests shorten it so that a wait beyond it takes a moment rather than ten seconds.
void setBusyTimeoutForTesting(int milliseconds);

}  // namespace platform::jet
