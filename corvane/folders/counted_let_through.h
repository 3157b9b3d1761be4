#pragma once

#include <QSet>
#include <QString>
#include <vector>

#include "corvane/folders/empty_side.h"

// The files a let-through counted stay counted until the run that carries their deletions out
// ends. A scan commits its deletion marks before the run goes on; should the run stop after
// that (the site silent during the web scan, a kill), the next run would find the marks as
// already decided and settle a later edit of the other side by the priority, deleting an edit
// nobody let go. So each scan records, in the transaction that commits its marks, the files
// its let-through counted, each at the version counted (table PRG_CartelliLasciate); the web
// scan of every later run treats those still marked deleted at that version as let through,
// and the kernel forgets them in the commit that ends its run, once no such mark is left.
namespace corvane::folders {

// Keeps for this run the files of `items` that the guard let go on `side`, as the side's
// record gives them, until the scan's transaction records them.
void HoldCountedLetThrough(EmptySide side, const std::vector<SideItem>& items);
void DropHeldLetThrough();

// Records, in the scan's open transaction, the files held for `side` of the folder sync
// `cartellaName`; a file counted again takes its new version.
void RecordCountedLetThrough(const QString& cartellaName, EmptySide side);

// The files (web form, lower case) whose counted deletion still stands: the deleting side's
// row marks the file deleted at the version counted.
QSet<QString> CountedLetThroughFiles(const QString& cartellaName);

// Forgets the counted files whose deletion no longer stands: carried out, or given way to an
// edit made since. Called where the kernel's run ends, before its commit.
void ForgetCarriedOutLetThrough(const QString& cartellaName);

// Forgets every counted file of the folder sync (made anew, or deleted).
void ClearCountedLetThrough(const QString& cartellaName);

}  // namespace corvane::folders
