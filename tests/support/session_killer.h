/*
 * Runs a polling loop on a background thread that starts with the object and ends at the first
 * successful kill, the time limit, a failed connection or destruction. Two atomics link the
 * threads: the destructor sets stop_, and the loop sets killed_.
 */
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

// Kills, from a session of its own on the reference site's MariaDB server, the first session
// of `database` that sleeps: the program's, held by a trigger of the test's table in the
// middle of its writes. Gives up after a minute.
class SessionKiller {
  public:
    explicit SessionKiller(const QString& database)
        : thread_([this, database] { killSleeper(database); }) {}
    ~SessionKiller() {
        // Set before the join, or the destructor could wait out the rest of the minute.
        stop_ = true;
        thread_.join();
    }
    SessionKiller(const SessionKiller&) = delete;
    SessionKiller& operator=(const SessionKiller&) = delete;

    // False can also mean not yet, as the loop may still be running.
    bool killed() const { return killed_; }

  private:
    static QString siteRunFile(const char* name) {
        QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }
    void killSleeper(const QString& database) {
        const QString name = QStringLiteral("killer.") + database;
        {
            // Opened on this thread because Qt ties a connection to the thread that creates it.
            // The inner block destroys the handle before removeDatabase, which needs the
            // connection to be out of use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + siteRunFile("socket"));
            db.setUserName(siteRunFile("admin-user"));
            QElapsedTimer waited;
            waited.start();
            while (db.open() && !stop_ && !killed_ && waited.elapsed() < 60000) {
                QSqlQuery q(db);
                // 'User sleep' is the state of a session inside SLEEP(), so a merely idle
                // connection does not match.
                if (q.exec(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE "
                                          "DB = '%1' AND STATE = 'User sleep'")
                               .arg(database)) &&
                    q.next()) {
                    const QString id = q.value(0).toString();
                    killed_ = QSqlQuery(db).exec(QStringLiteral("KILL CONNECTION ") + id);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> killed_{false};
    // Declared last so that both flags are initialised before the thread starts to read them.
    std::thread thread_;
};
