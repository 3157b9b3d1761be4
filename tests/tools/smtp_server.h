/*
 * Plays the server's side of an SMTP dialogue by cutting the received bytes into lines and looking
 * up a scripted reply for each. It has two states: command lines are recorded, passed to a hook
 * and answered, while text lines after an accepted "data" are collected without an answer until a
 * single dot. It is driven by socket signals, so it makes progress only while the thread runs Qt
 * events. Tests change the script before the mailer connects and read the records afterwards.
 */
#pragma once

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

// A small SMTP server on the loop-back interface, in the test's own thread: it answers the
// mailer's commands from a script and records what it received.
class SmtpServer : public QObject {
  public:
    QString greeting = "220 test server ready\r\n";
    // Keyed by the command's first word in lower case. An empty reply makes the server stay
    // silent, and a word with no entry is answered with 500.
    QMap<QString, QString> replies{{"helo", "250 hello\r\n"}, {"mail", "250 ok\r\n"},
                                   {"rcpt", "250 ok\r\n"},    {"data", "354 go on\r\n"},
                                   {".", "250 queued\r\n"},   {"quit", "221 bye\r\n"}};
    bool splitReplies = false;  // each reply arrives in two pieces, 30 ms apart
    // Called for command lines before their reply is sent, but not for text lines or the closing
    // dot.
    std::function<void(const QString& command)> onCommand;

    QStringList commands;  // every command line, without its CR LF
    // Stuffed dots are kept as they came. A second mail is appended to the first, so clear this
    // between sends that are read one by one.
    QString mail;          // what came after "data", up to the closing "." line

    SmtpServer() {
        // No port is given, so the system picks a free one, which port() reports.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            client_ = server_.nextPendingConnection();
            connect(client_, &QTcpSocket::readyRead, this, [this] { read(); });
            answer(greeting);
        });
    }
    QString port() const { return QString::number(server_.serverPort()); }

  private:
    void answer(const QString& reply) {
        if (reply.isEmpty() || !client_) {
            return;
        }
        if (!splitReplies) {
            client_->write(reply.toLatin1());
            return;
        }
        client_->write(reply.left(1).toLatin1());
        // The socket may be gone before the 30 ms are over; the guarded pointer is then null and
        // the rest of the reply is dropped.
        QPointer<QTcpSocket> client = client_;
        QTimer::singleShot(30, this, [client, rest = reply.mid(1)] {
            if (client) {
                client->write(rest.toLatin1());
            }
        });
    }

    void read() {
        // Latin-1 maps each byte to one character, so the received bytes can be recovered
        // unchanged.
        buffer_ += QString::fromLatin1(client_->readAll());
        qsizetype end;
        // One read may bring several lines or half of one; what has no CR LF yet stays in the
        // buffer for the next call.
        while ((end = buffer_.indexOf("\r\n")) >= 0) {
            const QString line = buffer_.left(end);
            buffer_.remove(0, end + 2);
            if (inData_) {
                if (line == ".") {
                    inData_ = false;
                    commands << line;
                    answer(replies.value("."));
                } else {
                    mail += line + "\r\n";
                }
                continue;
            }
            commands << line;
            if (onCommand) {
                // The line has already left the buffer, so a hook that runs events and so
                // re-enters read() does not handle it twice.
                onCommand(line);
            }
            const QString verb = line.section(' ', 0, 0).toLower();
            // Text follows only if "data" is answered with 354; after a scripted refusal the next
            // line is a command again.
            inData_ = verb == "data" && replies.value("data").startsWith("354");
            answer(replies.value(verb, "500 unknown\r\n"));
        }
    }

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QString buffer_;
    bool inData_ = false;
};
