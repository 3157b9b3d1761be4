/*
 * Turns mail settings and report text into the pieces of a mail: recipients, header block and
 * body. The functions share no state, and each builds its result from its arguments. MailHeader
 * takes its date from MailDate and leaves the encoding of From and Subject to mail_mime, as
 * TransmittedBody does for each line of the message.
 */
#include "corvane/tools/mail_text.h"

#include <QLocale>
#include <QRegularExpression>

#include "corvane/tools/mail_mime.h"

namespace corvane::tools {

QStringList RecipientList(const QString& toEmailAddress) {
    QStringList pieces = toEmailAddress.split(u';');
    // "a;b; " splits into three pieces and loses the blank last one; an empty input keeps its
    // single empty piece, because the size must exceed 1.
    if (pieces.size() > 1 && pieces.back().trimmed().isEmpty()) {
        pieces.removeLast();
    }
    return pieces;
}

QString MailDate(const QDateTime& when) {
    const int offset = when.offsetFromUtc();
    // The sign is written apart, so the sum runs on the absolute value: -12600 seconds give 210
    // minutes, 210 / 60 = 3 and 210 % 60 = 30, hence " -0330".
    const int minutes = std::abs(offset) / 60;
    return QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) +
           (offset < 0 ? QStringLiteral(" -") : QStringLiteral(" +")) +
           QStringLiteral("%1%2")
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString MailHeader(const QString& fromName, const QString& fromEmailAddress,
                   const QString& toEmailAddress, const QString& subject, const QDateTime& when) {
    const QString crlf = QStringLiteral("\r\n");
    return MailboxHeaderField(QStringLiteral("From"), fromName, fromEmailAddress) +
           QStringLiteral("Date: ") + MailDate(when) + crlf +
           QStringLiteral("X-Mailer: ZARE Zezude") + crlf + QStringLiteral("To: ") +
           toEmailAddress + crlf + TextHeaderField(QStringLiteral("Subject"), subject) +
           MimeHeaderLines();
}

QString SyncReportText(const QString& syncId, const QDateTime& when, const QString& log) {
    const QLocale regional;  // the program's own locale, never the session's
    const QString crlf = QStringLiteral("\r\n");
    return crlf + crlf + QStringLiteral("Sync:") + syncId + crlf + QStringLiteral("Date:") +
           regional.toString(when.date(), QLocale::ShortFormat) + crlf + QStringLiteral("Time:") +
           regional.toString(when.time(), QStringLiteral("HH:mm:ss")) + crlf + crlf +
           QStringLiteral("Log:") + log + crlf;
}

QString TransmittedBody(const QString& message) {
    // The pair stands first in the pattern; with a bare CR tried first, each CR LF would count as
    // two line ends and add an empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& line : message.split(lineEnd)) {
        // Encoded text is split at its soft breaks, so that the loop below sees the start of every
        // line as it is sent.
        lines << QuotedPrintableLine(line).split(QStringLiteral("\r\n"));
    }
    // Stuffed after the encoding: a soft break may open a line with "." too.
    for (QString& line : lines) {
        if (line.startsWith(u'.')) {
            line.prepend(u'.');
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace corvane::tools
