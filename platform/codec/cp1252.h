#pragma once

#include <QByteArray>
#include <QString>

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

}  // namespace platform
