#pragma once

#include <QString>

// Texts of the statements the site runs on its MariaDB databases.

// The same text as SQL itself quotes it (an apostrophe doubled), which the site reads alike
// whether or not its server takes backslashes for escapes; a backslash, which no literal
// writes alike in both, joins the pieces as CHAR(92).
QString webStandardLiteral(const QString& text);
// `name` in backquotes.
QString webName(const QString& name);
