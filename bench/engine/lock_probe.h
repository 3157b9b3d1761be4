#pragma once

#include <QString>

#include <atomic>
#include <thread>

struct sqlite3;

// Watches a database's write lock from a connection of its own: every 20 ms it asks for
// the lock without waiting and gives it back at once. A stretch of refusals is a hold by
// another connection; its length is known to within the 20 ms.
class LockProbe {
  public:
    explicit LockProbe(const QString& databaseFile);
    ~LockProbe();
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    // The longest hold that ended since the last call, in milliseconds (0 when none).
    qint64 takeLongestHold();
    // How long the lock has been held so far, in milliseconds; 0 while it is free.
    qint64 currentHold() const;

  private:
    void watch();

    sqlite3* db_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> heldSince_{0};  // milliseconds since the epoch, 0 while free
    std::atomic<qint64> longest_{0};
    std::thread thread_;
};
