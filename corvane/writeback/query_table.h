#pragma once

#include <QString>

#include <optional>

// Every name the write-back reads from a sync's query is read from its code: the query as
// its database reads it, with each comment made one blank and each string literal an empty
// one (''), so that "/* FROM Other */" or 'FROM Other' never names the table written into.
// Nothing when the code cannot be told for sure: a quote or comment left open, or a comment
// opened inside a block comment (nested on some servers, not on others).
std::optional<QString> QueryWithoutCommentsOrTexts(const QString& query);

// The table a sync's query reads: the name right after the one FROM of its code, as written
// (quoted or not, with its owner's name when it has one: "dbo.[Items]"). Empty when the
// table cannot be told for sure: no code, no FROM, a FROM of a sub-query beside the query's
// own, or no name after it. With `keepBrackets` false the square brackets are removed;
// other quotes stay, as a server's statements need them to find a name written in mixed
// case.
QString GetTableFromQuery(const QString& query, bool keepBrackets = false);

// `name` without the quotes around it ([..], ".." or `..`), a doubled closing quote inside
// made single: the name a database file's catalog knows the table by.
QString UnquotedTableName(const QString& name);

// The table of a query as a database file's catalog knows it, however the query quotes it.
QString GetBareTableFromQuery(const QString& query);
