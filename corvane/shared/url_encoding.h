#pragma once

#include <QString>

// Percent-encoding of a text value for a form-encoded request body. Only the ASCII
// letters and digits stay as they are; every other character becomes "%" and the two
// upper-case hexadecimal digits of its Windows-1252 code (a blank is "%20", never "+";
// a character the code page cannot hold is encoded as "?", "%3F").
QString URLEncode(const QString& text);
