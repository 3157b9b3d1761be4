#pragma once

#include <QSqlDatabase>
#include <QString>

// The web's fold of text key values in the store's SQL: WebKey(text) gives WebKeyFold of the
// text as a blob (Null stays Null), so that statements group and match source and local
// rows as the web's key columns would take them.

// Makes WebKey a function of the store's connection when it is not one yet. False, with
// the reason in `error` when given, when the store is not an SQLite connection or the
// function cannot be made.
bool ensureWebKeyFunction(const QSqlDatabase& store, QString* error = nullptr);

// The term that compares `column` (a bracketed name or any expression) as the web does:
// "WebKey(column)".
QString webKeyTerm(const QString& column);
