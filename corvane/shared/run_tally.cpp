/*
 * Keeps one set of counts for the whole process: the Tally functions add to it, CurrentRunTally
 * reads it and ClearRunTally sets it back to zero.
 */
#include "corvane/shared/run_tally.h"

namespace {

// The static is built on the first call, so a count added while other globals are still being set
// up already finds zeros.
RunTally& tally() {
    static RunTally counts;
    return counts;
}

}  // namespace

void TallyRowsLeftOut(qint64 rows) {
    tally().rowsLeftOut += rows;
}

void TallyValuesReplaced(qint64 values) {
    tally().valuesReplaced += values;
}

void TallyNamesKeptLocal(qint64 names) {
    tally().namesKeptLocal += names;
}

void TallyWebRowsNotWritten(qint64 rows) {
    tally().webRowsNotWritten += rows;
}

void TallyNamesKeptOnWeb(qint64 names) {
    tally().namesKeptOnWeb += names;
}

void TallyEditsDiscarded(qint64 edits) {
    tally().editsDiscarded += edits;
}

void TallyFoldersMovedAside(qint64 folders) {
    tally().foldersMovedAside += folders;
}

void TallyItemsMovedAside(qint64 items) {
    tally().itemsMovedAside += items;
}

void TallyWebMovesFollowed(qint64 moves) {
    tally().webMovesFollowed += moves;
}

void TallyEditsKeptFromMoves(qint64 edits) {
    tally().editsKeptFromMoves += edits;
}

void TallySourceChangesWaiting(qint64 changes) {
    tally().sourceChangesWaiting += changes;
}

void TallySentEditsGivenWay(qint64 edits) {
    tally().sentEditsGivenWay += edits;
}

RunTally CurrentRunTally() {
    // Returned by value: the caller's copy stays as it is when later steps add or clear.
    return tally();
}

void ClearRunTally() {
    tally() = {};
}
