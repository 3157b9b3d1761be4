#pragma once

#include <QString>

// The table a sync's query reads: the name after the first " FROM " (letter case aside),
// up to the next blank, line break or ";"; a bracketed name is taken whole. With
// `keepBrackets` false the brackets are removed. Empty when the query has no FROM.
QString GetTableFromQuery(const QString& query, bool keepBrackets = false);
