#pragma once

#include <QString>

#include "corvane/shared/type_converters.h"

// The web table's key columns. The web types a long or unsized text as TEXT, which MySQL
// cannot put in a key whole: a key column of such text gets a VARCHAR of this many
// characters instead. The web's tables are latin1, one byte a character, so twelve such
// columns stay within the 3,072 bytes an InnoDB index may take, and 255 is also the
// longest CHAR the web gives a sized text.
constexpr int kWebTextKeyLength = 255;

// The characters a text key column holds on the web: n for the CHAR(n) of a sized text,
// kWebTextKeyLength for a long or unsized one; 0 for a column that is not text.
int WebKeyTextLength(const AdoColumn& column);

// True when the web keeps the column's trailing blanks: a VARCHAR key does, a CHAR drops
// them.
bool WebKeyKeepsTrailingBlanks(const AdoColumn& column);

// The column's definition as a key column of the web table: PreparaCampoPerMySql's, except
// that a long or unsized text is a VARCHAR(kWebTextKeyLength).
QString PreparaChiavePerMySql(const AdoColumn& column);
