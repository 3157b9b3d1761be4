#include "platform/jet/busy_wait.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/jet/database.h"

namespace platform::jet {

namespace {

std::atomic<int> busyTimeoutMs{kBusyTimeoutMs};

std::mutex& reportMutex() {
    static std::mutex mutex;
    return mutex;
}

struct Reports {
    WriterWaitReport waiting;
    WriterWaitReport stopped;
};

Reports& reports() {
    static Reports all;
    return all;
}

void report(WriterWaitReport Reports::*which, qint64 pid, const char* file) {
    const std::lock_guard<std::mutex> lock(reportMutex());
    if (reports().*which) {
        (reports().*which)(pid, QFile::decodeName(file));
    }
}

// The stopped process whose write a wait gave up, while it is not seen running again: later
// waits kept by it give up at once.
std::atomic<qint64> givenUpOn{0};

// How many NoWaitForLocks live on this thread.
thread_local int noWaitDepth = 0;

// In WAL mode a writer holds a write lock on byte 120 of the "-shm" file for the whole of
// its transaction (the first of the eight lock bytes that follow the file's header).
constexpr long long kWriteLockByte = 120;

// The lock is read from the kernel's list of locks rather than asked for on a descriptor of
// the "-shm" file: closing any descriptor of a file gives back every lock this process's
// own connections hold on it.
std::optional<qint64> writeLockHolder(const QByteArray& shmFile) {
    struct stat info {};
    if (::stat(shmFile.constData(), &info) != 0) {
        return std::nullopt;
    }
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) {
        return std::nullopt;
    }
    const qint64 self = ::getpid();
    std::optional<qint64> holder;
    std::array<char, 256> line{};
    while (!holder && std::fgets(line.data(), static_cast<int>(line.size()), locks) != nullptr) {
        // "1: POSIX  ADVISORY  WRITE 4242 fe:00:10954213 120 120"; a waiting lock's line
        // reads "1: -> POSIX ..." and is not a holder.
        char kind[16] = {};
        char type[16] = {};
        long long pid = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        char start[24] = {};
        char end[24] = {};
        if (std::sscanf(line.data(), "%*d: %15s %*s %15s %lld %x:%x:%llu %23s %23s", kind, type,
                        &pid, &major, &minor, &inode, start, end) != 8 ||
            qstrcmp(kind, "POSIX") != 0 || qstrcmp(type, "WRITE") != 0 || pid == self ||
            inode != info.st_ino || major != ::major(info.st_dev) ||
            minor != ::minor(info.st_dev)) {
            continue;
        }
        const long long first = std::atoll(start);
        const bool toEnd = qstrcmp(end, "EOF") == 0;
        if (first <= kWriteLockByte && (toEnd || std::atoll(end) >= kWriteLockByte)) {
            holder = pid;
        }
    }
    std::fclose(locks);
    return holder;
}

// False when the process is stopped (by a signal or a debugger) or a zombie: the state letter
// of /proc/PID/stat, which follows the command name in parentheses (a name that may itself
// hold blanks and parentheses). A process that cannot be read is taken as running: one that
// has ended holds no lock any more, and the next look finds none.
bool isRunning(qint64 pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* stat = std::fopen(path.c_str(), "re");
    if (stat == nullptr) {
        return true;
    }
    std::array<char, 512> text{};
    const std::size_t read = std::fread(text.data(), 1, text.size() - 1, stat);
    std::fclose(stat);
    text[read] = '\0';
    const char* nameEnd = std::strrchr(text.data(), ')');
    if (nameEnd == nullptr || nameEnd[1] != ' ') {
        return true;
    }
    const char state = nameEnd[2];
    return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

// The time the current wait began, and whether it has been reported: a connection's
// statement waits on the thread that runs it, one wait at a time.
struct Wait {
    QElapsedTimer since;
    bool reported = false;
};
thread_local Wait currentWait;

// The pauses SQLite's own busy time-out takes, then 100 ms each.
int pauseMs(int count) {
    constexpr std::array<int, 12> kPauses = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    return count < static_cast<int>(kPauses.size()) ? kPauses[static_cast<std::size_t>(count)]
                                                    : kPauses.back();
}

int waitForLock(void* connection, int count) {
    if (noWaitDepth > 0) {
        return 0;
    }
    Wait& wait = currentWait;
    if (count == 0 || !wait.since.isValid()) {
        wait.since.start();
        wait.reported = false;
    }
    const qint64 waited = wait.since.elapsed();
    const bool pastTimeout = waited >= busyTimeoutMs.load();
    // A new wait looks at once whether it is kept by the stopped process given up before.
    const bool stoppedBefore = count == 0 && givenUpOn.load() != 0;
    if (pastTimeout || stoppedBefore) {
        if (waited >= kLongestWriterWaitMs) {
            return 0;
        }
        const char* file = sqlite3_db_filename(static_cast<sqlite3*>(connection), "main");
        const std::optional<qint64> holder = file == nullptr || *file == '\0'
                                                 ? std::nullopt
                                                 : writeLockHolder(QByteArray(file) + "-shm");
        if (!holder) {
            if (pastTimeout) {
                return 0;
            }
        } else if (!isRunning(*holder)) {
            if (pastTimeout || givenUpOn.load() == *holder) {
                if (givenUpOn.exchange(*holder) != *holder) {
                    report(&Reports::stopped, *holder, file);
                }
                return 0;
            }
        } else {
            qint64 stopped = *holder;
            givenUpOn.compare_exchange_strong(stopped, 0);
            if (pastTimeout && !wait.reported) {
                wait.reported = true;
                report(&Reports::waiting, *holder, file);
            }
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(count)));
    return 1;
}

}  // namespace

void waitForLocks(sqlite3* db) {
    sqlite3_busy_handler(db, waitForLock, db);
}

void setWriterWaitReport(WriterWaitReport report) {
    const std::lock_guard<std::mutex> lock(reportMutex());
    reports().waiting = std::move(report);
}

void setStoppedWriterReport(WriterWaitReport report) {
    const std::lock_guard<std::mutex> lock(reportMutex());
    reports().stopped = std::move(report);
}

NoWaitForLocks::NoWaitForLocks() {
    ++noWaitDepth;
}

NoWaitForLocks::~NoWaitForLocks() {
    --noWaitDepth;
}

void setBusyTimeoutForTesting(int milliseconds) {
    busyTimeoutMs = milliseconds > 0 ? milliseconds : kBusyTimeoutMs;
}

}  // namespace platform::jet
