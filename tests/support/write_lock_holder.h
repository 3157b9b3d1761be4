#pragma once

#include <sqlite3.h>

#include <QFile>
#include <QString>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

// A process of its own that holds the write lock of a database until it is released, as a
// run in the middle of a long write holds it.
class WriteLockHolder {
  public:
    explicit WriteLockHolder(const QString& database) {
        const QByteArray file = QFile::encodeName(database);
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            sqlite3* db = nullptr;
            const bool held =
                sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                    SQLITE_OK &&
                sqlite3_busy_timeout(db, 30000) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = held ? 'y' : 'n';
            (void)!write(ready[1], &answer, 1);
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char answer = 'n';
        held_ = pid_ > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~WriteLockHolder() { release(); }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

    bool held() const { return held_; }
    qint64 pid() const { return pid_; }
    // Stops the holder as SIGSTOP (a debugger, Ctrl-Z) stops a run: it keeps its lock. Returns
    // once it is stopped: a busy machine may let it run a while after the signal is sent.
    void stop() const {
        if (pid_ > 0 && kill(pid_, SIGSTOP) == 0) {
            int status = 0;
            waitpid(pid_, &status, WUNTRACED);
        }
    }
    // Ends the holder, and with it its lock.
    void release() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

  private:
    pid_t pid_ = 0;
    bool held_ = false;
};
