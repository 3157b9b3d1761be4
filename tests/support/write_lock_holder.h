#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <csignal>

// A process of its own that holds the write lock of a database until it is released, as a
// run in the middle of a long write holds it. It is SQLite's own shell, started afresh: a
// copy of this process made by fork alone would share this process's bookkeeping of the
// database's locks, and could lose its lock when this process closes the database.
class WriteLockHolder {
  public:
    explicit WriteLockHolder(const QString& database) {
        const QByteArray shell =
            QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("sqlite3")));
        const QByteArray file = QFile::encodeName(database);
        int input[2];
        int output[2];
        if (shell.isEmpty() || pipe2(input, O_CLOEXEC) != 0) {
            return;
        }
        if (pipe2(output, O_CLOEXEC) != 0) {
            close(input[0]);
            close(input[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            const char* arguments[] = {"sqlite3", file.constData(), nullptr};
            execv(shell.constData(), const_cast<char* const*>(arguments));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        commands_ = input[1];
        // The shell stops at a failed statement, so "y" comes only once the lock is held; it
        // then waits for more commands, its transaction open, until it is ended.
        static const char kHold[] = ".bail on\n.timeout 30000\nBEGIN IMMEDIATE;\n.print y\n";
        char answer = 'n';
        held_ = pid_ > 0 && write(commands_, kHold, sizeof kHold - 1) == sizeof kHold - 1 &&
                read(output[0], &answer, 1) == 1 && answer == 'y';
        close(output[0]);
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
        if (commands_ >= 0) {
            close(commands_);
            commands_ = -1;
        }
    }

  private:
    pid_t pid_ = 0;
    int commands_ = -1;
    bool held_ = false;
};
