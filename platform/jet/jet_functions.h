#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>

// Jet's functions that the configuration statements use and SQLite lacks, made SQLite
// functions of a connection:
//   Nz(value)            -> value, or "" when value is Null
//   Nz(value, default)   -> value, or default when value is Null
//   [IsNull](value)      -> 1 when value is Null, else 0. Written in brackets: the bare
//                           word is SQLite's own ISNULL operator and does not parse as a
//                           call; (value IS NULL) says the same
//   StrComp(a, b)        -> -1, 0 or 1 comparing a and b character by character (binary);
//   StrComp(a, b, mode)     mode 0 binary, 1 without regard to case; Null when a or b is
//                           Null
//   UCase(text), LCase(text) -> text in upper or lower case (all letters, not only ASCII);
//                           Null stays Null
//   Len(text)            -> the number of characters; Null stays Null
// Trim, LTrim and RTrim need nothing: SQLite's own remove blanks only, as Jet's do.
namespace platform::jet {

// Registers the functions on an open QSQLITE connection; false, with the reason in error,
// when db is not one.
bool registerJetFunctions(const QSqlDatabase& db, QString* error = nullptr);

// The UTF-8 text LCase gives for the UTF-8 text `utf8`, into `lowered`, whose room is
// reused.
void lowerCaseText(QByteArrayView utf8, QByteArray& lowered);

}  // namespace platform::jet
