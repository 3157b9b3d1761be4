#pragma once

#include <QString>

class Cartella;

// An item new here and one new on the web whose names differ in letter case alone ("Nota.txt"
// here, "nota.txt" there, or "CITTÀ.txt" and "città.txt") are one name for the web, which must
// never hold both spellings: another installation, and this side's next scan, would take them
// for twins. They meet before the conflict rule, named in the log:
// - folders are one folder: the local folder takes the web's spelling, and what they hold meets
//   name by name;
// - files of the same bytes are one file: the local file takes the web's spelling;
// - a file and a folder are a clash of two kinds under one name: the local item takes the web's
//   spelling, and the clash keeps both contents as under one spelling (clash_asides.h);
// - files of other bytes keep both contents: the winner by priority keeps its name, and the
//   loser's bytes move beside it under a free name, as in any clash of two new files. Where the
//   local side wins, the web's file is copied here aside before it goes from the web.

namespace corvane::folders {

class LocalBatch;

// Settles, among the changes of Dync_<name> of `cartella`, every pair of items new on both
// sides whose names differ in letter case alone. `localWins`: the folder sync's priority.
// `batch` is committed after each change on the disk, so that a stop leaves the rows as the disk
// is. A pair that cannot be settled is logged, counts as not synchronised, and is left for the
// next run.
void SettleNewNamesInOtherCase(const Cartella& cartella, bool localWins, LocalBatch& batch);

// Whether the local file `localName` and the web file `webName` (web forms) hold the same bytes:
// the size the web's row records first, then the content hash. Throws CorvaneError, `error`
// set, when the web file cannot be read.
bool HoldTheSameBytes(const Cartella& cartella, const QString& localName, const QString& webName,
                      QString& error);

}  // namespace corvane::folders
