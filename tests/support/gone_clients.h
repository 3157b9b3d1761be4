#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QUrl>

// Requests the site at `address` still holds for clients that have gone. A run stopped while
// it waited for an answer leaves its requests with the site, which serves them all the same,
// at once or when a worker is free. Each is a connection the system lists in a closing state:
// the site's end of one whose client has closed its end (CLOSE_WAIT), or the client's end
// waiting for the site to close (FIN_WAIT1, FIN_WAIT2). Linux only (/proc/net).
inline int requestsOfGoneClients(const QString& address) {
    const int port = QUrl(address).port();
    const auto portOf = [](const QByteArray& endpoint) {
        return endpoint.mid(endpoint.lastIndexOf(':') + 1).toInt(nullptr, 16);
    };
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            // sl local_address rem_address st ...
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 4) {
                continue;
            }
            const QByteArray& state = fields.at(3);
            const bool siteEnd = portOf(fields.at(1)) == port && state == "08";
            const bool clientEnd = portOf(fields.at(2)) == port && (state == "04" || state == "05");
            count += siteEnd || clientEnd ? 1 : 0;
        }
    }
    return count;
}
