#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>

// A tiny HTTP/1.1 server on 127.0.0.1 that answers each request through a handler and
// records what it received. It runs on the test's thread: the client's local event loop
// serves it while a request waits.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray path() const {
        return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    }

    // The value of the form field `name` as sent; empty when the body has none.
    QByteArray field(const QByteArray& name) const {
        for (const QByteArray& pair : body.split('&')) {
            if (pair.startsWith(name + '=')) {
                return pair.mid(name.size() + 1);
            }
        }
        return {};
    }

    // The body with the upload's name, new at every upload, written "*".
    QByteArray bodyWithoutUploadName() const {
        QByteArray out = body;
        const QByteArray name = field("upload");
        return name.isEmpty() ? out : out.replace("&upload=" + name + '&', "&upload=*&");
    }
};

struct ScriptedAnswer {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    // Close the connection without answering.
    bool drop = false;

    static ScriptedAnswer envelope(const QString& number, const QString& description);
    static ScriptedAnswer xml(const QByteArray& body) {
        return ScriptedAnswer{200, "OK", body, false};
    }
    static ScriptedAnswer dropped() { return ScriptedAnswer{0, {}, {}, true}; }
};

class LocalHttpServer : public QObject {
  public:
    using Handler = std::function<ScriptedAnswer(const ReceivedRequest&)>;

    explicit LocalHttpServer(Handler handler = {});

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // The base address, "http://127.0.0.1:PORT".
    QString address() const;
    const QList<ReceivedRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    // An address on which nothing listens.
    static QString unusedAddress();

  private:
    void onConnection();

    QTcpServer server_;
    Handler handler_;
    QList<ReceivedRequest> requests_;
};
