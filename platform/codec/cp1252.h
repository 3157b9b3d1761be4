#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// The ANSI code page of the data Corvane exchanges (SQL sent to the site, exchange files,
// text-file sources) is Windows-1252. A character it cannot hold becomes '?', as the
// system's own conversion does.
namespace platform {

QByteArray toAnsi(const QString& text);
// The same; `replaced` tells whether a character became '?'.
QByteArray toAnsi(const QString& text, bool* replaced);
// True when the code page holds every character of `text`.
bool ansiHolds(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// The UTF-8 text `utf8` as it reads back after a trip through the code page, UTF-8 again,
// into `out`: fromAnsi(toAnsi(text)) without the two conversions between. `replaced` tells
// whether a character became '?'. False, `out` left unspecified, for a text that is not
// strict UTF-8 (or opens with a byte-order mark): such a text must take the conversions.
bool ansiRoundTrip(std::string_view utf8, std::string& out, bool* replaced);

}  // namespace platform
