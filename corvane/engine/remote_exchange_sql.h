#pragma once

#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// The statements of the remote exchange step on the SQLite store, built from the column
// and key lists: the local copy [T], its shadow table [Sync_T] and the step-B work table W.
struct RemoteExchangeStatements {
    QString emptyShadow;
    QStringList gatherLocal;  // the keys of the local rows to send
    QString dropWork;
    QString conflictKeys;    // W := the keys with a local row to send and a web row
    QString dropLosers;      // the losing side's rows of those keys
    QString webDeletions;    // [T] rows deleted on the web become "R"
    QStringList webChanges;  // per group of up to 30 columns
    QString removeReplaced;  // local rows a web insertion replaces
    QString webInsertions;
    QString countLocal;
    QStringList firstBatch;  // W := the first batch's keys
    QStringList nextBatch;
    QString batchRows;        // the batch's rows for the upload file
    QStringList settleBatch;  // the sent rows settled locally
    // The same settlement for a connection of its own: the local copy, and W's row ids in
    // row id order with the state each was sent with.
    QString localTable;
    QString settleListing;
    // The batch after W's, gathered beside it (in W2) while W's is on its way, and its rows
    // for a connection of their own: its row ids in order, and one row by its row id.
    QStringList followingBatch;
    QString followingRowIds;
    QString rowById;
    QStringList takeFollowingBatch;  // W := W2, once W's batch is settled
};

RemoteExchangeStatements remoteExchangeStatements(const SyncSettings& sync,
                                                  const QString& workTable, bool remoteWins,
                                                  int batchSize);
