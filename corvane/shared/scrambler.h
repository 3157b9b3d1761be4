#pragma once

#include <QString>

// The stored form of the web password: each character's Windows-1252 code scrambled to
// a three-digit decimal group (an affine substitution without key; it only keeps the
// password from being read at a glance). With encode true the clear text gives its
// stored form, with encode false the stored form gives back the clear text. The empty
// text gives the empty text; a stored form that cannot be read back (a character other
// than a digit, a group outside the scrambled range) gives the empty text.
QString EncodeDecodeText(const QString& text, bool encode);
