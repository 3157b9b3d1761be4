#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace platform::jet {

// Several runs of the program share the configuration and sync stores. SQLite lets a
// writer that is kept waiting by another process wait out the busy time-out only when it
// asks for the write lock before it has read anything: a transaction that reads first and
// writes later fails at once with "database is locked" when another process writes in
// between. Every transaction that is going to write therefore takes the write lock when it
// begins.

// Begins a transaction that is going to write: BEGIN IMMEDIATE on a SQLite connection (it
// waits for another process's write as long as the busy time-out allows), the driver's own
// transaction on any other. False, with the driver's error, when it cannot begin.
bool beginWriteTransaction(const QSqlDatabase& db, QSqlError* error = nullptr);

// A savepoint over changes that are to stand together. Outside a transaction it begins one
// that takes the write lock at once (as beginWriteTransaction); inside one it is a plain
// savepoint. Rolled back unless released.
class WriteSavepoint {
  public:
    WriteSavepoint(const QSqlDatabase& db, const QString& name);
    ~WriteSavepoint();
    WriteSavepoint(const WriteSavepoint&) = delete;
    WriteSavepoint& operator=(const WriteSavepoint&) = delete;

    bool isOpen() const { return open_; }
    // The database's reason when the savepoint could not be opened or released.
    const QString& error() const { return error_; }
    // Keeps the changes (commits them when the savepoint began the transaction).
    bool release();
    // Undoes the changes; true when they are undone.
    bool rollback();

  private:
    bool exec(const QString& statement);

    QSqlDatabase db_;
    QString name_;
    QString error_;
    bool open_ = false;
    bool ownsTransaction_ = false;
};

}  // namespace platform::jet
