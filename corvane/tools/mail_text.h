#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace corvane::tools {

// The recipients of a ";"-separated list: every piece before a ";" as it is, even empty;
// the piece after the last ";" only when it is not blank. Pieces are not trimmed.
QStringList RecipientList(const QString& toEmailAddress);

// The Date header's value in the Internet mail form ("Tue, 05 Mar 2024 14:03:09 +0100"):
// English names and the computer's real zone offset, whatever the regional settings.
QString MailDate(const QDateTime& when);

// The header lines (From, Date, X-Mailer, To, Subject, then those that declare the body as
// UTF-8 quoted-printable), each ending in CR LF; From and Subject encoded where their text
// needs it.
QString MailHeader(const QString& fromName, const QString& fromEmailAddress,
                   const QString& toEmailAddress, const QString& subject, const QDateTime& when);

// The text appended to the message of a sync's report.
QString SyncReportText(const QString& syncId, const QDateTime& when, const QString& log);

// The message as it travels after "data": every line ending in CR LF (bare CR or LF
// included), in UTF-8 quoted-printable, and a line that starts with "." gets one more, so
// that no line of the log can end the mail early or be read by the server as a command.
QString TransmittedBody(const QString& message);

}  // namespace corvane::tools
