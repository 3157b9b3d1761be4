/*
 * Runs statements and small queries on a server through the ADO layer and hands results back as
 * whole lists. One kind of session works directly on a connection, its own or one lent to it; the
 * other forwards to a session already open, so that several users can share one transaction.
 * Failures come back as false with the text in `error`, which must be a valid pointer here.
 */
#include "platform/ado/server_session.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

// The first matching cell wins: with cells ID = 1 and id = 2, either spelling returns 1.
QVariant ServerRow::value(const QString& name) const {
    for (const auto& [key, value] : cells_) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// Tells a missing column from one that holds Null, which value() returns alike.
bool ServerRow::has(const QString& name) const {
    for (const auto& cell : cells_) {
        if (cell.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

class AdoSession : public ServerSession {
  public:
    // Binds the reference to the member owned_, so the other methods work the same whether the
    // connection is owned or lent.
    AdoSession() : connection_(owned_) {}
    explicit AdoSession(platform::ado::Connection& open) : connection_(open) {}

    bool open(const QString& connectionString, const QString& user, const QString& password,
              QString* error) override {
        if (!connection_.Open(connectionString, user, password)) {
            *error = connection_.LastError();
            return false;
        }
        return true;
    }
    bool isOpen() const override { return connection_.IsOpen(); }
    bool execute(const QString& sql, qint64* affected, QString* error) override {
        if (!connection_.Execute(sql, affected)) {
            *error = connection_.LastError();
            return false;
        }
        return true;
    }
    bool query(const QString& sql, QList<ServerRow>* rows, QString* error) override {
        platform::ado::Recordset rs;
        if (!rs.Open(sql, connection_)) {
            *error = rs.LastError();
            return false;
        }
        // Rows are added after those the list already holds; it is not cleared first.
        for (; !rs.Eof(); rs.MoveNext()) {
            ServerRow row;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                row.append(rs.Fields(i).Name(), rs.Value(i));
            }
            rows->append(row);
        }
        // MoveNext returns false both at the end and on a failed fetch, and the loop ignores that
        // result. Without this check a result cut short would pass as complete. Rows read before
        // the failure stay in the list.
        if (!rs.LastError().isEmpty()) {
            *error = rs.LastError();
            return false;
        }
        return true;
    }

    bool describe(const QString& sql, QList<ServerColumnType>* columns, QString* error) override {
        platform::ado::Recordset rs;
        if (!rs.Open(sql, connection_)) {
            *error = rs.LastError();
            return false;
        }
        // The statement really runs, but no row values are read: the column descriptions come from
        // the open recordset.
        for (const platform::ado::Field& f : rs.Fields()) {
            columns->append({f.Name(), f.Type(), f.DefinedSize()});
        }
        return true;
    }
    platform::ado::Connection* connection() override { return &connection_; }

  private:
    platform::ado::Connection owned_;
    platform::ado::Connection& connection_;
};

}  // namespace

namespace {

class SharedSession : public ServerSession {
  public:
    explicit SharedSession(ServerSession& open) : open_(open) {}
    // Ignores the connection arguments, since the shared session was opened by its owner; it only
    // confirms that it still is.
    bool open(const QString&, const QString&, const QString&, QString* error) override {
        if (!open_.isOpen()) {
            *error = QStringLiteral("The connection to the source is closed.");
            return false;
        }
        return true;
    }
    bool isOpen() const override { return open_.isOpen(); }
    bool execute(const QString& sql, qint64* affected, QString* error) override {
        return open_.execute(sql, affected, error);
    }
    bool query(const QString& sql, QList<ServerRow>* rows, QString* error) override {
        return open_.query(sql, rows, error);
    }
    bool describe(const QString& sql, QList<ServerColumnType>* columns, QString* error) override {
        return open_.describe(sql, columns, error);
    }
    platform::ado::Connection* connection() override { return open_.connection(); }

  private:
    ServerSession& open_;
};

}  // namespace

ServerSessionFactory SessionsOn(ServerSession& open) {
    // Captures a reference, so `open` must outlive the factory's use as well as the sessions it
    // makes.
    return [&open] { return std::make_unique<SharedSession>(open); };
}

std::unique_ptr<ServerSession> SessionOn(platform::ado::Connection& open) {
    return std::make_unique<AdoSession>(open);
}

ServerSessionFactory AdoServerSessions() {
    return [] { return std::make_unique<AdoSession>(); };
}
