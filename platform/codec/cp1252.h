#pragma once

#include <QByteArray>
#include <QString>

// The ANSI code page of the data Corvane exchanges (SQL sent to the site, exchange files,
// text-file sources) is Windows-1252. A character it cannot hold becomes '?', as the
// system's own conversion does.
namespace platform {

QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

}  // namespace platform
