#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

#include "corvane/engine/exploration_sql.h"

// The marks of the local exploration on the SQLite store, found in one pass: a single
// reading of the local copy joined with the work table says, row by row, what the phase
// statements would do (clear an unsent row, mark a change, a row gone from the source, a
// row back with other values), and then only the rows concerned are written, followed by the
// source's new rows in the work table's order. What ends in the local copy is what the
// statements of the phases, run one after the other, leave there.
enum class MarksInOnePass {
    Marked,    // the local copy holds its marks
    GivenWay,  // nothing was written: the tables need the phase statements
    Failed,    // a statement failed part-way: errorText says why; the caller undoes it all
};

// Runs inside the caller's transaction, which undoes a failure. `leftTheSource`, when given,
// receives the rowids of the local rows that met no source row and are marked gone from the
// source ("D") or were deleted on the web ("R").
MarksInOnePass markLocalCopyInOnePass(const ExplorationNames& names, const QSqlDatabase& store,
                                      QString& errorText,
                                      std::vector<qint64>* leftTheSource = nullptr);

// Off in tests that compare it with the phase statements.
void setMarksInOnePassForTesting(bool allowed);
