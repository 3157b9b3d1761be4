#pragma once

#include <QString>

// The table a sync's query reads: the name after the first " FROM " (letter case aside),
// up to the next blank, line break or ";"; a quoted name ([..], ".." or `..`) is taken
// whole. With `keepBrackets` false the square brackets are removed; other quotes stay, as
// a server's statements need them to find a name written in mixed case.
QString GetTableFromQuery(const QString& query, bool keepBrackets = false);

// `name` without the quotes around it ([..], ".." or `..`), a doubled closing quote inside
// made single: the name a database file's catalog knows the table by.
QString UnquotedTableName(const QString& name);

// The table of a query as a database file's catalog knows it, however the query quotes it.
QString GetBareTableFromQuery(const QString& query);
