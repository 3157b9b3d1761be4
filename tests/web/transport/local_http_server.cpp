/*
 * Accepts connections on a free loopback port, gathers bytes until a request is complete, records
 * it and writes back the answer the handler chooses. Everything runs from Qt signals, so requests
 * are served only while an event loop turns on the server's thread. Each connection carries one
 * request and is then closed.
 */
#include "tests/web/transport/local_http_server.h"

#include <QTcpSocket>

#include "tests/support/refused_port.h"

namespace {

// Returns false while the headers or part of the body are still on their way; the caller keeps the
// bytes and parses again from the start.
bool parseRequest(const QByteArray& data, ReceivedRequest& request) {
    const int headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return false;
    }
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
        }
    }
    // Without a Content-Length the body counts as empty. With headers ending at 100 and a length
    // of 12, 116 bytes are needed.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (data.size() - (headerEnd + 4) < length) {
        return false;
    }
    request.body = data.mid(headerEnd + 4, length);
    return true;
}

}  // namespace

// Both texts are escaped, so markup characters in them cannot break the XML.
ScriptedAnswer ScriptedAnswer::envelope(const QString& number, const QString& description) {
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><number>";
    body += number.toHtmlEscaped().toUtf8();
    body += "</number><description>";
    body += description.toHtmlEscaped().toUtf8();
    body += "</description></response>";
    return xml(body);
}

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
    // Port 0 lets the system choose a free port, which address() then reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

QString LocalHttpServer::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

QString LocalHttpServer::unusedAddress() {
    // Kept for the whole test run, so that no server of it takes the port meanwhile.
    static const RefusedPort refused;
    return QStringLiteral("http://127.0.0.1:%1").arg(refused.port());
}

void LocalHttpServer::onConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        // Shared with the lambda, so the bytes survive between readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            ReceivedRequest request;
            if (!parseRequest(*buffer, request)) {
                return;
            }
            buffer->clear();
            // Recorded before the handler runs, so dropped requests count too.
            requests_.append(request);
            const ScriptedAnswer answer =
                handler_ ? handler_(request) : ScriptedAnswer::envelope("0", "");
            if (answer.drop) {
                socket->abort();
                return;
            }
            QByteArray reply =
                "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
            reply += "Content-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
            socket->write(reply);
            // Closes only after the pending reply is written, unlike abort() above.
            socket->disconnectFromHost();
        });
    }
}
