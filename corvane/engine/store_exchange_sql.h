#pragma once

#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// The statements of the remote exchange step on the SQL Server store, in T-SQL: the local
// copy [T], its shadow table [Sync_T] and the step-B work table W, a server table with a
// link in the configuration database. Built from the column and key lists; the key joins
// come from the join template with its two placeholders put in.
struct StoreExchangeStatements {
    QString emptyShadow;
    QString gatherLocal;
    QString conflictKeys;    // W := the keys with a local and a web row
    QString conflictKey;     // W's primary key
    QString dropLosers;      // the losing side's rows of those keys
    QString webDeletions;    // [T] rows deleted on the web become "R"
    QStringList webChanges;  // per group of up to 30 columns
    QString removeReplaced;  // local rows a web insertion replaces
    QString webInsertions;
    QString countLocal;
    QStringList firstBatch;  // W := the first batch's keys, then its primary key
    QStringList nextBatch;
    QString batchRows;        // the batch's rows for the upload file
    QStringList settleBatch;  // the sent rows settled locally
};

// `workTable` is W as it stands in SQL ("[__tmp_tmp_tmp__SYNC]"); with `remoteWins` the
// web's rows win conflicts.
StoreExchangeStatements storeExchangeStatements(const SyncSettings& sync, const QString& workTable,
                                                bool remoteWins, int batchSize);

// The download's copy of the fetched rows from the step-A work table into the shadow table.
QString storeFetchedRowsInsert(const SyncSettings& sync, const QString& workTable);
