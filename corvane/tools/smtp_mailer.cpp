/*
 * Sends a mail by writing SMTP commands to a socket and waiting for the reply code of each before
 * going on. Arriving bytes collect in reply_, which WaitFor examines and empties, while a short
 * local event loop keeps the program responsive. A step that fails aborts the socket, because a
 * new send starts only from an unconnected one. The outcome is left in status_, empty after
 * success.
 */
#include "corvane/tools/smtp_mailer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/tools/mail_text.h"
#include "platform/clock/clock.h"
#include "platform/codec/cp1252.h"

namespace corvane::tools {
namespace {

// BGR order puts blue in the high byte, 255 * 65536 = 16711680, and red in the low byte, 255.
constexpr int kBlue = 16711680;
constexpr int kRed = 255;
const QString kCrLf = QStringLiteral("\r\n");

// A reply is complete when its last line is a final one: three digits and a blank (or
// nothing) after them, where continuation lines have a "-".
bool isCompleteReply(const QString& reply) {
    if (!reply.endsWith(u'\n')) {
        return false;
    }
    QString body = reply;
    body.chop(body.endsWith(kCrLf) ? 2 : 1);
    const QString last = body.mid(body.lastIndexOf(u'\n') + 1);
    // For "250-first\r\n250 last\r\n" the last line is "250 last", whose fourth character is a
    // blank, so the reply is whole. Had only "250-first\r\n" arrived, the "-" would mean that more
    // is to come.
    return last.size() >= 3 && (last.size() == 3 || last.at(3) != u'-');
}

// Thrown and caught inside SendEmail, where its description becomes the status text.
class Failure {
  public:
    explicit Failure(QString description) : description_(std::move(description)) {}
    const QString& description() const { return description_; }

  private:
    QString description_;
};

}  // namespace

SmtpMailer::SmtpMailer(QObject* parent) : QObject(parent) {
    // Only appends: a reply may arrive in several parts, and judging it is left to WaitFor.
    connect(&socket_, &QTcpSocket::readyRead, this,
            [this] { reply_ += platform::fromAnsi(socket_.readAll()); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, &SmtpMailer::onSocketError);
}

void SmtpMailer::setStatus(const char* key, const char* italian) {
    status_ = TranslateString(QStringLiteral("frmsmtpmail"), QStringLiteral("vars"),
                              QString::fromLatin1(key), QString::fromUtf8(italian));
}

// Reports the error to the log and the operator; ending the send is left to WaitFor, whose limits
// run on regardless.
void SmtpMailer::onSocketError(QAbstractSocket::SocketError error) {
    const QString text = QString::number(static_cast<int>(error)) + kCrLf + socket_.errorString() +
                         kCrLf + QStringLiteral("Winsock1");
    WriteLog(QStringLiteral("Send mail:") + text);
    ShowMessage(text, 16);
}

void SmtpMailer::sendPiece(const QString& text) {
    socket_.write(platform::toAnsi(text));
}

void SmtpMailer::sendLine(const QString& text) {
    sendPiece(text + kCrLf);
}

void SmtpMailer::waitForEvents() {
    QEventLoop loop;
    // Bounds each pass to about 20 ms, so the callers get to check their time limits even when
    // nothing arrives. The loop is the timer's context, so a late timer cannot reach a loop that
    // is gone.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    const auto arrived = connect(&socket_, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(arrived);
}

bool SmtpMailer::WaitFor(const QString& ResponseCode) {
    QElapsedTimer first;
    first.start();
    // The first limit covers only the time until some text arrives; the second starts afresh after
    // that.
    while (reply_.isEmpty()) {
        if (first.elapsed() > waits_.firstReply.count()) {
            status_ = QStringLiteral("SMTP service error, timed out while waiting for response");
            return false;
        }
        waitForEvents();
    }
    QElapsedTimer second;
    second.start();
    // A whole reply with another code does not end the wait. With 250 expected, "550 no" stays in
    // reply_ until the second limit passes, 8 seconds by default, and is then shown in the status.
    for (;;) {
        // A reply split over several arrivals is judged once it is whole.
        if (isCompleteReply(reply_) && reply_.left(3) == ResponseCode) {
            // Emptied so that the next WaitFor cannot take this reply for its own.
            reply_.clear();
            return true;
        }
        if (second.elapsed() > waits_.expectedCode.count()) {
            status_ = QStringLiteral("Errore:") + reply_;
            statusColour_ = kRed;
            WriteLog(status_);
            reply_.clear();
            return false;
        }
        waitForEvents();
    }
}

bool SmtpMailer::SendEmail(const QString& MailServerName, const QString& FromName,
                           const QString& FromEmailAddress, const QString& /*ToName*/,
                           const QString& ToEmailAddress, const QString& EmailSubject,
                           const QString& EmailBodyOfMessage, const QString& strRemotePort) {
    statusColour_ = kBlue;
    const QStringList recipients = RecipientList(ToEmailAddress);
    // WaitFor processes events, so the operator can trigger another send while one is running.
    // Returning here, before reply_ is cleared, leaves the running dialogue undisturbed.
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        return false;
    }
    try {
        const QString header = MailHeader(FromName, FromEmailAddress, ToEmailAddress, EmailSubject,
                                          platform::clock::now());
        bool isNumber = false;
        const int port = strRemotePort.trimmed().toInt(&isNumber);
        // The range must be checked before the cast to 16 bits, where 65536 would turn into 0.
        // Empty or non-numeric text ends here as well.
        if (!isNumber || port < 0 || port > 65535) {
            throw Failure(QStringLiteral("Type mismatch"));
        }
        reply_.clear();
        // Returns before the connection exists; success shows as the server's 220 greeting in the
        // first step.
        socket_.connectToHost(MailServerName, static_cast<quint16>(port));

        const auto step = [this](const QString& code) {
            if (!WaitFor(code)) {
                socket_.abort();
                return false;
            }
            return true;
        };
        setStatus("strmsg1", "Connessione in corso .....");
        if (!step(QStringLiteral("220"))) {
            return false;
        }
        sendLine(QStringLiteral("HELO EnterComputerNameHere"));
        if (!step(QStringLiteral("250"))) {
            return false;
        }
        setStatus("strmsg2", "Connessione stabilita !");
        sendLine(QStringLiteral("mail from: ") + FromEmailAddress);
        setStatus("strmsg3", "Invio mail in corso ....");
        if (!step(QStringLiteral("250"))) {
            return false;
        }
        for (const QString& recipient : recipients) {
            if (recipient.trimmed().isEmpty()) {
                continue;
            }
            sendLine(QStringLiteral("rcpt to: ") + recipient);
            // A recipient the server does not confirm with 250 ends the whole send, before any
            // message text has gone out.
            if (!step(QStringLiteral("250"))) {
                return false;
            }
        }
        sendLine(QStringLiteral("data"));
        if (!step(QStringLiteral("354"))) {
            return false;
        }
        sendPiece(header + kCrLf);
        sendPiece(TransmittedBody(EmailBodyOfMessage) + kCrLf + kCrLf);
        // A dot alone on a line ends the message in SMTP. The line ends sent after the body make
        // sure the dot starts a line of its own.
        sendLine(QStringLiteral("."));
        if (!step(QStringLiteral("250"))) {
            return false;
        }
        sendLine(QStringLiteral("quit"));
        setStatus("strmsg4", "Scollegamento in corso ....");
        // The server has already accepted the mail at this point, so false from this step does not
        // mean that it was not sent.
        if (!step(QStringLiteral("221"))) {
            return false;
        }
        socket_.disconnectFromHost();
        // Closing can still be under way after disconnectFromHost; the abort makes the socket
        // unconnected at once, ready for the next send.
        if (socket_.state() != QAbstractSocket::UnconnectedState) {
            socket_.abort();
        }
        status_.clear();
        return true;
    } catch (const Failure& failure) {
        status_ = QStringLiteral("ERRORE : ") + failure.description();
        socket_.abort();
        return false;
    }
}

}  // namespace corvane::tools
