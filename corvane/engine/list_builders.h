#pragma once

#include <QString>

#include "corvane/engine/sync_table.h"

// The SQL fragments the engine builds from a local copy's definition. Names are written
// bracketed ([Ship To]); a name holding a closing bracket is written in double quotes, so
// no name can end its quoting early. Every list follows the definition's column order.

// "[a], [b], [c]"; without withSyncStatus the column named exactly "SyncStatus" is left
// out. "" (with a log line) when the list would be empty.
QString GetTableFieldsList(const SyncTableDefinition& table, bool withSyncStatus);

// "[Sync_T].[c] as [c]" for every column, status included, joined by ", ". Throws
// CorvaneError when the table has no column.
QString GetSyncFieldsAliasList(const SyncTableDefinition& table);

// The primary key's columns, "[id], [ln]", in key order; "" without a primary key.
QString GetTablePrimaryKeyFieldsList(const SyncTableDefinition& table);

// "[@#T].[k] = [#@T].[k]" for every column of the key named primaryKeyName ("" takes the
// primary key), joined by " AND ". "" (with a log line) when there is no such key.
QString GetTableJoinClauseTemplate(const SyncTableDefinition& table, const QString& primaryKeyName);

// A name as it stands in the engine's SQL: [name], or "name" when it holds a "]".
QString bracketName(const QString& name);
// A table name without the brackets it stands in: "W" of "[W]".
QString bareName(QString table);
