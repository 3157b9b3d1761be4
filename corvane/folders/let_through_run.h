#pragma once

#include <QString>
#include <vector>

#include "corvane/folders/empty_side.h"

// A deletion let through the lost-side guard (the operator's option or Yes, or another
// installation's note) was counted at one version of the item. An edit made since, on the
// other side, at this installation or another, sent or not yet, is no part of what was let
// through: the edit stays and travels as any edit does, whatever the folder sync's priority,
// and the log names the file.
namespace corvane::folders {

// Notes that this run's guard let `items` go on `side` (their names in the side's form).
// The run clears the notes when it starts.
void NoteLetThroughOfThisRun(EmptySide side, const std::vector<SideItem>& items);
void ForgetLetThroughOfThisRun();

// The kernel's step before its conflict rule: of each file let through that the other side
// changed, the deletion goes from the changes of `dyncTable` and the edit is kept, named.
void KeepEditsMadeSinceLetThrough(const QString& dyncTable);

}  // namespace corvane::folders
