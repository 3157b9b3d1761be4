#pragma once

#include <QString>

// The rules the data-source editor applies, apart from its window.

// The example of a statement sent through an ODBC provider with the source's identifier
// quotes (`left`, `right`) and literal delimiters (`text`, `date`).
QString QuotingExample(const QString& left, const QString& right, const QString& text,
                       const QString& date);

// Whether a data-source name is kept for the program's own sources: the e-commerce model's
// generic source (its name without "&") and the web product's local database. Compared
// trimmed and without regard to letter case.
bool IsReservedSourceName(const QString& name, const QString& eBusinessName);

// What a trial connection with what the operator typed tells.
enum class ConnectionTrial {
    Opens,           // with the user and password typed
    BadCredentials,  // only without them
    BadString,       // not even without them (or an empty string)
};
ConnectionTrial TryConnection(const QString& connectionString, const QString& user,
                              const QString& password);

// Connection strings for the builder's two choices.
QString OdbcSourceConnectionString(const QString& dataSourceName);
QString DatabaseFileConnectionString(const QString& path);
