#pragma once

#include <QList>
#include <QString>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_sync.h"

// The join over the source table's primary key between the source table and a table of
// web rows, and the marking of web rows that a server check rejected.

// "alias1.[first] = alias2.[second]" terms joined by " AND "; empty without terms.
QString KeyCondition(const QList<QPair<QString, QString>>& terms, const QString& alias1,
                     const QString& alias2);

// The table a query names for the server's catalog: the word after the first "from" of its
// code (letter case aside, also inside a longer word), up to the next blank.
QString ServerTableOfQuery(const QString& query);

// The key condition over the source table's primary key: the source name on the side of
// `alias1`, the web name on the side of `alias2`; key columns with a default value of the
// sync are left out. A Jet source's key comes from its catalog; a server's from its system
// tables, else from the local copy's key. Empty for any other provider, when no key column
// qualifies, and after a failure, which it reports (message, log line, error flag).
QString RetrivePKeysCondition(const ServerSync& sync, ServerWriteBackState& state,
                              const QString& alias1, const QString& alias2,
                              const ServerSessionFactory& sessions);

// The key condition over the local copy's primary key, the same name on both sides (a
// column named SyncStatus included); key columns with a default value of the sync are left
// out. Empty without a key.
QString RetrivePKeysConditionAcces(const ServerSync& sync, const QString& alias1,
                                   const QString& alias2);

// Puts one "W" mark in the local copy. False with `error` when it cannot.
bool MarkRejectedRow(const RejectedRowMark& mark, QString* error);

// The rows a server check rejected (web-named columns): each logged by its key columns
// (the key the server declares for `table`, read on `session`) and marked "W" in the local
// copy (the marks kept in the state); then the heading line. False after a failure, which
// it reports.
bool LogUnsynchronizedRowsSQL(const ServerSync& sync, ServerWriteBackState& state,
                              const QString& table, ServerSession& session,
                              const QList<ServerRow>& rejected);
