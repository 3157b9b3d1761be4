#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Names on the local disk that are no UTF-8 (a file copied from an old share keeps its
// code-page bytes): the program reads names as UTF-8 text, so such an entry has no name it could
// list, open or send, and the walk would pass it over without a word.

namespace corvane::folders {

// The entries of the folder `folder` whose names are no valid UTF-8, as their bytes.
QList<QByteArray> NamesNotUtf8(const QString& folder);

// `name` as a log line shows it: each byte that is no part of valid UTF-8 written "\xHH".
QString ShownRawName(const QByteArray& name);

}  // namespace corvane::folders
