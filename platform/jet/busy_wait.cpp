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

// What a look at a process finds: whether it runs (neither stopped by a signal or a debugger
// nor a zombie) and a mark that moves whenever it has run since an earlier look (its context
// switches and processor time). A stopped process keeps its mark; one stopped and continued
// between two looks does not, so a holder paused now and then, or traced by a debugger that
// stops it at each system call, is seen to work even when every look finds it stopped.
struct ProcessLook {
    bool running = true;
    unsigned long long mark = 0;
};

std::size_t readSmallFile(const std::string& path, std::array<char, 2048>& text) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return 0;
    }
    const std::size_t read = std::fread(text.data(), 1, text.size() - 1, file);
    std::fclose(file);
    text[read] = '\0';
    return read;
}

unsigned long long statusCount(const char* status, const char* name) {
    const char* at = std::strstr(status, name);
    return at == nullptr ? 0 : std::strtoull(at + std::strlen(name), nullptr, 10);
}

// A process that cannot be read is taken as running: one that has ended holds no lock any
// more, and the next look finds none.
ProcessLook lookAt(qint64 pid) {
    ProcessLook look;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::array<char, 2048> text{};
    if (readSmallFile(folder + "/stat", text) == 0) {
        return look;
    }
    // The state letter follows the command name in parentheses, a name that may itself hold
    // blanks and parentheses; user and system time are the 12th and 13th fields after it.
    const char* nameEnd = std::strrchr(text.data(), ')');
    if (nameEnd == nullptr || nameEnd[1] != ' ') {
        return look;
    }
    const char state = nameEnd[2];
    look.running = state != 'T' && state != 't' && state != 'Z' && state != 'X';
    unsigned long long userTime = 0;
    unsigned long long systemTime = 0;
    if (std::sscanf(nameEnd + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &userTime,
                    &systemTime) == 2) {
        look.mark = userTime + systemTime;
    }
    if (readSmallFile(folder + "/status", text) > 0) {
        look.mark += statusCount(text.data(), "\nvoluntary_ctxt_switches:") +
                     statusCount(text.data(), "\nnonvoluntary_ctxt_switches:");
    }
    return look;
}

// The current wait: when it began, whether it has been told, and the holder as it was last
// seen. A connection's statement waits on the thread that runs it, one wait at a time.
struct Wait {
    QElapsedTimer since;
    bool reported = false;
    qint64 holder = 0;
    unsigned long long mark = 0;
    bool seenWorking = false;  // the holder ran at some look of this wait
    int missedHolder = 0;      // the looks in a row that found no holder
    QElapsedTimer still;       // since the holder was last seen running or moving
};
thread_local Wait currentWait;

// The stopped process whose write a wait gave up, and its mark then, while it is not seen
// moving again: later waits kept by it give up at once.
std::atomic<qint64> givenUpOn{0};
std::atomic<unsigned long long> givenUpMark{0};

// Follows the holder found at this look; true when it has stayed stopped, without moving,
// for the whole busy time-out.
bool stoppedThroughout(Wait& wait, qint64 holder) {
    const ProcessLook look = lookAt(holder);
    const bool sameHolder = wait.holder == holder;
    const bool moved = sameHolder && look.mark != wait.mark;
    wait.holder = holder;
    wait.mark = look.mark;
    if (!sameHolder || look.running || moved) {
        wait.still.start();
    }
    if (look.running || moved) {
        wait.seenWorking = true;
        qint64 stopped = holder;
        givenUpOn.compare_exchange_strong(stopped, 0);
        return false;
    }
    if (givenUpOn.load() == holder && givenUpMark.load() == look.mark) {
        return true;
    }
    return wait.still.elapsed() >= busyTimeoutMs.load();
}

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
        wait = Wait{};
        wait.since.start();
    }
    const qint64 waited = wait.since.elapsed();
    const int timeoutMs = busyTimeoutMs.load();
    if (waited >= kLongestWriterWaitMs) {
        return 0;
    }
    const char* file = sqlite3_db_filename(static_cast<sqlite3*>(connection), "main");
    const std::optional<qint64> holder = file == nullptr || *file == '\0'
                                             ? std::nullopt
                                             : writeLockHolder(QByteArray(file) + "-shm");
    if (!holder) {
        // Another connection of this process, or a reader: waited for up to the time-out. The
        // kernel's list of locks is read a page at a time, and a list that changes between two
        // pages can skip a line: a holder is taken as gone only when several looks miss it.
        constexpr int kLooksThatMissAHolder = 3;
        ++wait.missedHolder;
        if (waited >= timeoutMs && wait.missedHolder >= kLooksThatMissAHolder) {
            return 0;
        }
    } else {
        wait.missedHolder = 0;
        if (stoppedThroughout(wait, *holder)) {
            givenUpMark = wait.mark;
            if (givenUpOn.exchange(*holder) != *holder) {
                report(&Reports::stopped, *holder, file);
            }
            return 0;
        }
        if (wait.seenWorking && !wait.reported && waited >= timeoutMs / 10) {
            // Told once the wait has lasted a moment, not at every brief meeting of two writes.
            wait.reported = true;
            report(&Reports::waiting, *holder, file);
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
