#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/ado/server_session.h"

class Specifica;

// The SQL Server store of the sync tables: while it is in use (gblnUseSQLServer) the local
// copy and the shadow table of every sync live on gcnnSQLServer, and Locale.mdb holds a
// link for each of them (linked_tables.h).

// A session on the store: over gcnnSQLServer, or from the sessions a test installed; nullptr
// when no store is open.
std::unique_ptr<ServerSession> OpenStoreSession();
// Tests reach a store that cannot run here through sessions of their own; an empty factory
// goes back to gcnnSQLServer.
void SetStoreSessionsForTesting(ServerSessionFactory sessions);

// Runs one statement on the store; false when it fails or no store is open.
bool ExecuteOnStore(const QString& sql);
// Tests see the statements meant for the store (no server runs here): while a sink is
// installed every statement goes to it instead, and its answer is the statement's result.
void SetStoreStatementSinkForTesting(std::function<bool(const QString& sql)> sink);

// The key columns made not null and the two keys added on the store, then the links made
// again and the record's table description read again. Raises on failure.
void AddStoreKeys(Specifica& sync, const QStringList& keyColumns);

// Refreshes the links of `table`, "Sync_" + table and, on request, of the two work tables.
// True when every one of them exists.
bool RefreshLinks(const QString& table, bool withWorkTable, bool withSyncWorkTable);
inline bool RefreshLinkTables(const QString& table, bool withWorkTable, bool withSyncWorkTable) {
    return RefreshLinks(table, withWorkTable, withSyncWorkTable);
}

// Recreates the table set of an e-commerce sync from the model's statements, creates its
// sync record and puts its key on both tables, on the store or in Locale.mdb. The table
// name and key columns must be plain names and the two statements single CREATE TABLE
// statements of that table. False after a failure (shown, also in unattended runs as a
// log line).
bool RebuildSyncKeysSQL(const QString& table, const QString& selectSql,
                        const QStringList& keyColumns, const QString& sourceName,
                        const QString& groupName, const QString& createSql,
                        const QString& createSyncSql, const QVariant& groupNr, short writeBack);
