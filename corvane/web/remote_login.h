#pragma once

#include <QString>

// Whether the site accepts `account` and `passwd` (the login window's typed values) on
// web database `db`. Every failure (unreachable site, HTTP error, unreadable answer,
// refused login) has already been shown to the operator as one message when it returns
// false. Trims gstrWebAddress in place. Never throws.
bool Remote_Check(const QString& account, const QString& passwd, long db);

// Whether the site is of version 5 or later, from its version text (GET /version): the
// whole number the text starts with. False for an older site, an unreadable answer and a
// failed request; never asks or shows anything, never throws.
bool Remote_Version();

namespace corvane::web {

// The major version a version text starts with (blanks trimmed); 0 when it starts with no
// digit.
int MajorVersion(const QString& versionText);

}  // namespace corvane::web
