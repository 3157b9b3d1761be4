#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "platform/ado/provider_mapping.h"
#include "platform/ado/session_mode.h"
#include "platform/jet/database.h"

namespace platform::ado {

enum ObjectState : int { adStateClosed = 0, adStateOpen = 1 };

// One database connection opened from an ADO connection string. It owns its Qt
// connection (a name of its own, removed when it closes); recordsets opened on it must
// be gone before it closes.
class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;

    // Opens the database the string names (see mapConnectionString). `user` and
    // `password`, when not empty, replace those of the string. False with LastError() when
    // it cannot be opened, or when this connection is already open.
    bool Open(const QString& connectionString, const QString& user = {},
              const QString& password = {});
    void Close();
    ObjectState State() const;
    bool IsOpen() const { return State() == adStateOpen; }

    // Runs one statement. `recordsAffected` gets the rows it changed, -1 for a query
    // that returns rows.
    bool Execute(const QString& sql, qint64* recordsAffected = nullptr);

    // Before a batch of writes: whether the session still refuses a value its column cannot
    // hold. On MariaDB or MySQL one small query asks; a session that is not the one the mode
    // was set on, or whose mode no longer refuses, is given the mode again and asked once
    // more (Lax: it still does not; Failed: the server could not be asked, LastError()). Any
    // other connection refuses by its own nature, unasked.
    SessionState CheckWriteSession();

    bool BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();

    // The string given to Open, as given (mask it with maskPasswords before showing it).
    const QString& ConnectionString() const { return connectionString_; }
    ProviderFamily Provider() const;
    // "SQL SERVER", "ACCESS", "ORACLE" or "OTHER" by the words of the connection string.
    QString DatabaseKind() const;

    // The last failure in the driver's words; empty after a success.
    const QString& LastError() const { return lastError_; }

    // The Qt connection, for callers that need the driver itself (invalid when closed).
    QSqlDatabase Database() const;
    QString DriverName() const;

  private:
    bool fail(const QString& error);
    bool openSqliteFile(const QString& file);
    bool openOdbc(const QString& odbcConnectionString);
    bool openOdbcAs(const QString& handed);

    jet::Database jet_;  // a Jet-provider string: the SQLite file, opened by the Jet layer
    QString odbcName_;   // any other: the Qt connection name while open
    QString connectionString_;
    QString lastError_;
    // The server's number of the session a MariaDB or MySQL connection set its mode on; 0 on
    // any other.
    qint64 strictSession_ = 0;
};

// The native message of a Qt SQL error, or Qt's own text when the driver gave none.
QString errorText(const QSqlError& error);

}  // namespace platform::ado
