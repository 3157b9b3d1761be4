#pragma once

#include <QSqlDatabase>
#include <QString>

// Creating and opening the SQLite files that stand in for the Jet databases.
namespace platform::jet {

// How long a statement waits for another connection's lock before it fails: up to five
// unattended runs, the interactive program and the scheduler share one file. The write of
// another live process is waited for longer (busy_wait.h).
inline constexpr int kBusyTimeoutMs = 10000;

// True when `path` is a Microsoft Access database (.mdb or .accdb, told by its header, not its
// name): such a file is not read here, and opening it says so instead of SQLite's "file is
// not a database". Ask only about a file SQLite could not open: closing any descriptor of a
// file releases the locks this process's SQLite connections hold on it.
bool isAccessDatabaseFile(const QString& path);

// What opening an Access file answers: the file, and that a database file is a SQLite file.
QString accessFileRefusal(const QString& path);

// Creates a new, empty database file (owner-only, in WAL mode). Refuses to overwrite an
// existing file; the folder must exist.
bool createDatabase(const QString& path, QString* error = nullptr);

// Makes an open QSQLITE connection behave as every connection to these databases must:
// foreign keys enforced (the cascades depend on it), WAL journal, a busy time-out of
// kBusyTimeoutMs that another live process's write outlasts (busy_wait.h), and the Jet
// functions (jet_functions.h).
bool prepareConnection(const QSqlDatabase& db, QString* error = nullptr);

// An open connection to a database file, removed from Qt's connection list when the
// handle goes. Move-only. Copies of connection() must not outlive the handle.
class Database {
  public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file (a missing one is an error, never created, and so is an Access
    // file) with a connection name of its own, prepared by prepareConnection. Check isOpen(); the
    // reason of a failure is in error.
    static Database open(const QString& path, QString* error = nullptr);

    bool isOpen() const { return !connectionName_.isEmpty(); }
    QSqlDatabase connection() const;
    const QString& connectionName() const { return connectionName_; }
    const QString& path() const { return path_; }
    // Closes the connection now rather than at destruction.
    void close();

  private:
    QString connectionName_;
    QString path_;
};

}  // namespace platform::jet
