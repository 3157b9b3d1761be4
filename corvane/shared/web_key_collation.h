#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How the web compares the values of a text key column: its tables are latin1 with the
// database's collation latin1_swedish_ci, which takes letters of either case and most
// accented letters for the same ("e" = "é" = "è" = "E", "a" = "à", "o" = "ò", "ü" = "y") and
// pads with blanks (PAD SPACE), so that trailing blanks count for nothing. Two key values
// that fold to the same bytes are one row on the web.

// The folded form of a text as the web stores it: each character in the web's code page
// (Windows-1252, '?' for one it lacks, as it travels), each byte given its weight in the
// web's collation, and trailing blanks left out. Equal folds are equal keys on the web; the
// bytes say nothing of the web's order.
QByteArray WebKeyFold(const QString& text);

// The same for UTF-8 text, into `folded`, whose room is reused: plain ASCII text, as most
// keys are, is folded byte by byte.
void WebKeyFoldUtf8(QByteArrayView utf8, QByteArray& folded);

// The weight the web's collation gives the code-page byte `byte`.
unsigned char WebKeyWeight(unsigned char byte);
