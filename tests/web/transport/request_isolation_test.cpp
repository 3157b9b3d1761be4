#include <gtest/gtest.h>

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include "corvane/web/envelope.h"
#include "corvane/web/http_request.h"

namespace {

using corvane::web::FormPost;
using corvane::web::SendHttpRequest;

// A site that would gladly keep a session: it hands out a cookie with every answer and keeps
// the connection open for the next request unless the request asks to close it, as HTTP
// bids. It records the connections and the head of every request.
class SessionKeepingSite : public QObject {
  public:
    SessionKeepingSite() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }

    int connections = 0;
    QList<QByteArray> heads;  // lower case

  private:
    void serve(QTcpSocket* socket) {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QByteArray head = pending.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const int length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\n', at) - at - 15).trimmed().toInt();
            if (pending.size() < end + 4 + length) {
                return;
            }
            pending.remove(0, end + 4 + length);
            heads.append(head);
            const QByteArray body = "<response><number>0</number><description/></response>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nSet-Cookie: session=" +
                          QByteArray::number(heads.size()) +
                          "; Path=/\r\nConnection: keep-alive\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            if (head.contains("\r\nconnection: close")) {
                socket->disconnectFromHost();
                return;
            }
        }
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

// Every request stands alone, as the site expects of its clients: a connection of its own,
// closed with its answer, and no cookie carried over from an earlier answer, however many
// requests the program sends in a row.
TEST(RequestIsolation, EveryRequestHasAConnectionOfItsOwnAndCarriesNoCookie) {
    SessionKeepingSite site;
    const int requests = 3;
    for (int i = 0; i < requests; ++i) {
        const auto answer = SendHttpRequest(FormPost(site.address() + "/sync/ls.php", "a=1"));
        ASSERT_TRUE(answer.answered) << answer.failure.toStdString();
        EXPECT_EQ(answer.status, 200);
    }
    EXPECT_EQ(site.connections, requests);
    ASSERT_EQ(site.heads.size(), requests);
    for (const QByteArray& head : site.heads) {
        EXPECT_TRUE(head.contains("\r\nconnection: close")) << head.toStdString();
        EXPECT_FALSE(head.contains("\r\ncookie:")) << head.toStdString();
    }
}

}  // namespace
