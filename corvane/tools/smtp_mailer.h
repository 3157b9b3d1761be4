#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <chrono>

namespace corvane::tools {

// One plain-text mail through an SMTP server, in the minimal dialogue HELO, mail from,
// rcpt to, data, quit. The waits keep the user interface processing events, so one mailer
// sends one mail at a time: a send started during another one fails at once.
class SmtpMailer : public QObject {
    Q_OBJECT
  public:
    struct Waits {
        std::chrono::milliseconds firstReply{30000};   // for any reply at all
        std::chrono::milliseconds expectedCode{8000};  // then for the expected code
    };

    explicit SmtpMailer(QObject* parent = nullptr);

    // True when the server accepted the mail and the dialogue ended with the expected
    // replies. `ToName` is not used: the recipients are those of `ToEmailAddress`.
    bool SendEmail(const QString& MailServerName, const QString& FromName,
                   const QString& FromEmailAddress, const QString& ToName,
                   const QString& ToEmailAddress, const QString& EmailSubject,
                   const QString& EmailBodyOfMessage, const QString& strRemotePort);

    // The progress or outcome of the last send, as the mail window shows it.
    QString status() const { return status_; }
    // The status colour as a BGR number: blue while sending, red after a wrong reply.
    int statusColour() const { return statusColour_; }

    void setWaitsForTesting(const Waits& waits) { waits_ = waits; }

  private:
    bool WaitFor(const QString& ResponseCode);
    void sendLine(const QString& text);
    void sendPiece(const QString& text);
    void waitForEvents();
    void setStatus(const char* key, const char* italian);
    void onSocketError(QAbstractSocket::SocketError error);

    QTcpSocket socket_;
    QString reply_;
    QString status_;
    int statusColour_ = 0;
    Waits waits_;
};

}  // namespace corvane::tools
