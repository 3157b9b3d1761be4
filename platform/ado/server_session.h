#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/ado/ado_types.h"

// A connection to a server that is reached statement by statement: statements, and small
// results (catalog rows, rejected web rows, counts) read whole. The write-back opens one per
// use, as the source's own rules ask, the sync engine one on the SQL Server store; a server
// that cannot run here is reached through the same interface in tests.

// One row of a result: values by column name, letter case ignored.
class ServerRow {
  public:
    void append(const QString& name, const QVariant& value) { cells_.append({name, value}); }
    // Null (an invalid QVariant) when the row has no such column.
    QVariant value(const QString& name) const;
    bool has(const QString& name) const;
    const QList<QPair<QString, QVariant>>& cells() const { return cells_; }

  private:
    QList<QPair<QString, QVariant>> cells_;
};

// A column of a result as the server types it.
struct ServerColumnType {
    QString name;
    platform::ado::DataType type = platform::ado::adEmpty;
    int definedSize = 0;
};

namespace platform::ado {
class Connection;
}

class ServerSession {
  public:
    virtual ~ServerSession() = default;
    // Opens the connection; false with `error` when it cannot.
    virtual bool open(const QString& connectionString, const QString& user, const QString& password,
                      QString* error) = 0;
    virtual bool isOpen() const = 0;
    // Runs one statement; `affected` gets the rows it changed.
    virtual bool execute(const QString& sql, qint64* affected, QString* error) = 0;
    // Runs a query and reads all its rows.
    virtual bool query(const QString& sql, QList<ServerRow>* rows, QString* error) = 0;
    // Runs a query for the types of its columns.
    virtual bool describe(const QString& sql, QList<ServerColumnType>* columns, QString* error) = 0;
    // The connection the session runs on, for a reader that must see its uncommitted
    // changes; none for a server reached otherwise.
    virtual platform::ado::Connection* connection() { return nullptr; }
};

using ServerSessionFactory = std::function<std::unique_ptr<ServerSession>()>;

// Sessions that all run on `open`, a session already open (not owned; it must outlive them):
// steps that must see, and not wait for, the changes of one transaction.
ServerSessionFactory SessionsOn(ServerSession& open);

// Sessions over the ADO layer: the source's own driver.
ServerSessionFactory AdoServerSessions();

// A session over a connection already open (not owned; it must outlive the session).
std::unique_ptr<ServerSession> SessionOn(platform::ado::Connection& open);
