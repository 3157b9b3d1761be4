#pragma once

#include <QString>

// What a mail declares and how its text travels: the server is greeted with HELO, so no
// 8-bit transport is ever agreed and everything after "data" is 7-bit ASCII. The text is
// UTF-8, the body quoted-printable (plain ASCII lines read as they are written), and a header
// value that holds other letters goes as encoded words, so that "più", "è" and "…" arrive as
// written in any mail reader.
namespace corvane::tools {

// The header lines that declare the body: MIME version, UTF-8 plain text, quoted-printable.
QString MimeHeaderLines();

// The header field `name` with `value`, ending in CR LF: as it is when it is printable ASCII
// that fits one line of 78 characters, else as UTF-8 encoded words, folded so that no line
// passes 78 characters.
QString TextHeaderField(const QString& name, const QString& value);

// The header field `name` with a mailbox: `"displayName" <address>`, the display name as
// encoded words where a quoted one cannot hold it; folded like TextHeaderField.
QString MailboxHeaderField(const QString& name, const QString& displayName, const QString& address);

// One line of text (no line end in it) in UTF-8 quoted-printable: lines of at most 76
// characters, joined by soft line breaks ("=" and CR LF).
QString QuotedPrintableLine(const QString& line);

}  // namespace corvane::tools
