#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "corvane/engine/new_rows_in_two_spellings.h"
#include "corvane/engine/freed_twins.h"
#include "corvane/engine/sync_table.h"
#include "corvane/engine/waiting_source_changes.h"
#include "corvane/engine/web_key_spellings.h"

// C := the fetched web changes of a key the source has just added, and from them R2 := those
// whose web row was a row of another spelling the source deleted in this run (the web
// application saved its edit of the old row under the new row's spelling). The new row wins
// them at either priority: their keys as the source spelt the deleted row ("__key0, ...", in
// key order), and their leaving the fetched web rows.
struct RespeltWebChanges {
    QString found;         // 1 when a fetched web change meets a new row, else 0
    QStringList gather;    // C
    QString any;           // 1 when C has a row, else 0
    QStringList respelt;   // R2, from C and the kept deletions
    QString names;         // R2's keys
    QStringList setAside;  // R2's rows leave the fetched web rows
    QStringList drop;      // the work tables
};

// The statements of the remote exchange step on the SQLite store, built from the column
// and key lists: the local copy [T], its shadow table [Sync_T] and the step-B work table W.
struct RemoteExchangeStatements {
    QString emptyShadow;
    QStringList gatherLocal;  // the keys of the local rows to send
    // The keys of the web rows of a mark the site does not read, whose local rows to send wait
    // (made only when the web holds such a row).
    std::function<UnreadKeyStatements()> unreadKeys;
    QString dropWork;
    // The statements below that are made by a function are made only when a run needs them:
    // most runs need none of them, and making them cost each run more than its checks.
    //
    // The fetched web rows a stopped write-back delivered, taken out of the web's changes
    // and their local rows sent instead (run only where such rows were kept).
    std::function<QStringList()> meetDelivered;
    // Before the conflicts: a fetched change or deletion of a key the web spelt anew takes
    // the local copy's spelling (text keys only; no function without one), once the web sent
    // a change or deletion (`anyFetchedChange`: 1 when it did, else 0).
    QString anyFetchedChange;
    std::function<WebKeySpellings()> localSpellings;
    QString conflictKeys;  // W := the keys with a local row to send and a web row
    // The rows of those keys, side by side, for the log of what the conflict rule discards:
    // the web's state, the local row's state, the state of the row the run kept from before
    // it, the local row's key columns, then the web's, the local row's and the kept row's
    // value of each other column in turn (`conflictColumns`). Without `since` the kept row's
    // are Nulls, for a run that keeps none (RowsBeforeRun).
    QString anyConflict;  // 1 when W has a key, else 0
    std::function<QString(bool since)> conflictRows;
    QList<SyncColumn> conflictColumns;
    QString dropLosers;      // the losing side's rows of those keys
    QString webDeletions;    // [T] rows deleted on the web become "R"
    QStringList webChanges;  // per group of up to 30 columns
    QString removeReplaced;  // local rows a web insertion replaces
    QString webInsertions;
    // For the write-back: the local rows the web deleted ("R") whose key no fetched web row
    // has, as web deletions beside the fetched rows. An earlier run that marked them was
    // killed after its upload had sent another key onto their web row (sendAgain), which
    // took the web's deletion with it: the deletion still reaches the source.
    QString pendingWebDeletions;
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

    // Keys the web's collation takes for one (text keys only; all empty without one). The web
    // holds one row for them, which must never take another key's row:
    // F := the fetched web rows' keys, folded and as they are, and whether the web deleted them.
    QStringList fetchedFolded;
    QString anyFetched;      // 1 when F has a row, else 0
    QString anyFetchedGone;  // 1 when F has a web deletion, else 0
    // H := the local rows still to be sent that would land on the web row of another key the
    // web just changed or inserted; the keys of those the source holds ("k0, k1, ...", as
    // `heldBackNames` selects them, in key order); and their leaving the list and the local
    // copy, which gives the source's row to the next run as new; a held-back deletion's row
    // stays in the local copy as settled, the record of the key the source had.
    QStringList heldBack;
    QString anyHeld;  // 1 when H has a row, else 0: without one, none of the below is run
    // First of all: a held row new in the source and a new web row of a key the web takes for
    // its own, in another letter case, are one new row on both sides, which the priority
    // settles; the pair leaves H (made only when a run holds a row back).
    std::function<NewRowsInTwoSpellings()> newRowsInTwoSpellings;
    // Before H is named and dropped: R := the fetched web changes of a row the local copy no
    // longer holds (the source deleted it) whose web row the one held row, new, of another
    // key would take; the source's row wins them at either priority. Their keys as the web
    // spells them ("__key0, __key1, ...", in key order), and their leaving the fetched web rows
    // (the shadow) and their new row leaving H, so that it is sent in this run.
    QStringList replacedWebChanges;
    QString replacedNames;
    QStringList dropReplaced;
    // Before the conflicts, where the run keeps its rows before and they hold a row the
    // source deleted in this run (`anyKeptDeletion`: 1 when they do, else 0): the web changes
    // the web application saved under the spelling of the row the source added in its place
    // (text keys only; no function without one).
    QString anyKeptDeletion;
    std::function<RespeltWebChanges()> respeltWebChanges;
    QString heldBackNames;
    QStringList dropHeldBack;
    // After the web's deletions are marked: the settled local rows that shared the deleted
    // web row with the deleted key are sent again ("U"), so that they have a web row of
    // their own.
    QStringList sendAgain;
    QStringList dropFolded;  // the work tables of the above
    // A key the source holds in two spellings, one of which the web deleted (FreedTwinStatements).
    TwinExchange twins;
};

RemoteExchangeStatements remoteExchangeStatements(const SyncSettings& sync,
                                                  const QString& workTable, bool remoteWins,
                                                  int batchSize);
