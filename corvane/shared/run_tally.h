#pragma once

#include <QtGlobal>

// What the current process's runs left undone without failing: source rows left out of a
// sync (a key Null, too long for the web, or shared with another row as the web compares
// keys), values the web got with '?' for characters its code page lacks, names of a folder
// sync that stayed local or on the web, edits a folder sync gave up to the conflict rule,
// web rows the write-back could not write into the source (they keep their marks on the
// web and come again), local folders a folder sync moved aside for a web file of their
// name, other items a folder sync moved aside in a clash so that their content survives,
// files moved on the web that a folder sync's local edit followed, and edits a folder sync
// kept under their old name because the other side may have moved the file, not deleted it,
// source changes that wait for a web row a web application marked with a letter the site does not
// read, and edits sent from here that another installation's edit or deletion replaced (won by
// its priority, or made before this side saw its own version on the web). Each is logged where
// it happens; the steps that log them add to these counts, and an unattended job tells their sum
// at its end.
struct RunTally {
    qint64 rowsLeftOut = 0;
    qint64 valuesReplaced = 0;
    qint64 namesKeptLocal = 0;
    qint64 webRowsNotWritten = 0;
    qint64 namesKeptOnWeb = 0;
    qint64 editsDiscarded = 0;
    qint64 foldersMovedAside = 0;
    qint64 itemsMovedAside = 0;
    qint64 webMovesFollowed = 0;
    qint64 editsKeptFromMoves = 0;
    qint64 sourceChangesWaiting = 0;
    qint64 sentEditsGivenWay = 0;

    bool isEmpty() const {
        return rowsLeftOut == 0 && valuesReplaced == 0 && namesKeptLocal == 0 &&
               webRowsNotWritten == 0 && namesKeptOnWeb == 0 && editsDiscarded == 0 &&
               foldersMovedAside == 0 && itemsMovedAside == 0 && webMovesFollowed == 0 &&
               editsKeptFromMoves == 0 && sourceChangesWaiting == 0 &&
               sentEditsGivenWay == 0;
    }
};

void TallyRowsLeftOut(qint64 rows);
void TallyValuesReplaced(qint64 values);
void TallyNamesKeptLocal(qint64 names);
void TallyWebRowsNotWritten(qint64 rows);
void TallyNamesKeptOnWeb(qint64 names);
void TallyEditsDiscarded(qint64 edits);
void TallyFoldersMovedAside(qint64 folders);
void TallyItemsMovedAside(qint64 items);
void TallyWebMovesFollowed(qint64 moves);
void TallyEditsKeptFromMoves(qint64 edits);
void TallySourceChangesWaiting(qint64 changes);
void TallySentEditsGivenWay(qint64 edits);

// The counts so far in this process.
RunTally CurrentRunTally();
void ClearRunTally();
