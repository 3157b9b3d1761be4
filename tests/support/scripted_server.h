#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/ado/server_session.h"

// A server that cannot run here, played from a script: it answers queries whose text
// contains a given piece with given rows, refuses statements that contain a given piece,
// and records every text it was sent, in order.
class ScriptedServer {
  public:
    struct Answer {
        QString piece;
        QList<ServerRow> rows;
        bool once = false;  // a server's answer that its own statements then change
    };

    struct Count {
        QString piece;
        qint64 affected;
    };

    QList<Answer> answers;
    QList<Count> counts;  // rows a statement containing the piece changes (else 1)
    QList<ServerColumnType> sourceColumns;  // what describe() reports for any query
    QStringList refused;                    // statements and queries containing one fail
    QStringList sent;                       // every statement and query, in order
    QStringList executed;                   // statements only

    ServerSessionFactory sessions();

    static ServerRow row(std::initializer_list<std::pair<const char*, QVariant>> cells) {
        ServerRow r;
        for (const auto& [name, value] : cells) {
            r.append(QLatin1String(name), value);
        }
        return r;
    }
};

namespace scripted_detail {

class Session : public ServerSession {
  public:
    explicit Session(ScriptedServer& server) : server_(server) {}
    bool open(const QString&, const QString&, const QString&, QString*) override {
        open_ = true;
        return true;
    }
    bool isOpen() const override { return open_; }
    bool execute(const QString& sql, qint64* affected, QString* error) override {
        server_.sent.append(sql);
        server_.executed.append(sql);
        for (const QString& piece : server_.refused) {
            if (sql.contains(piece)) {
                *error = QStringLiteral("refused by the script");
                return false;
            }
        }
        if (affected != nullptr) {
            *affected = 1;
            for (const ScriptedServer::Count& c : server_.counts) {
                if (sql.contains(c.piece)) {
                    *affected = c.affected;
                    break;
                }
            }
        }
        return true;
    }
    bool query(const QString& sql, QList<ServerRow>* rows, QString* error) override {
        server_.sent.append(sql);
        for (const QString& piece : server_.refused) {
            if (sql.contains(piece)) {
                *error = QStringLiteral("refused by the script");
                return false;
            }
        }
        for (qsizetype i = 0; i < server_.answers.size(); ++i) {
            if (sql.contains(server_.answers[i].piece)) {
                *rows = server_.answers[i].rows;
                if (server_.answers[i].once) {
                    server_.answers.removeAt(i);
                }
                return true;
            }
        }
        return true;
    }
    bool describe(const QString& sql, QList<ServerColumnType>* columns, QString*) override {
        server_.sent.append(sql);
        *columns = server_.sourceColumns;
        return true;
    }

  private:
    ScriptedServer& server_;
    bool open_ = false;
};

}  // namespace scripted_detail

inline ServerSessionFactory ScriptedServer::sessions() {
    return [this] { return std::make_unique<scripted_detail::Session>(*this); };
}
