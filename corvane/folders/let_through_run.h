#pragma once

#include <QString>
#include <vector>

#include "corvane/folders/empty_side.h"

// A deletion let through the lost-side guard (the operator's option or Yes, or another
// installation's note) was counted at one version of the item. An edit made since, on the
// other side, at this installation or another, sent or not yet, is no part of what was let
// through: the edit stays and travels as any edit does, whatever the folder sync's priority,
// and the log names the file. What a run counted stays counted until the run that carries it
// out ends, however the run that counted it stopped (counted_let_through.h).
namespace corvane::folders {

// Notes that this run's guard let `items` go on `side` (their names in the side's form).
// The run clears the notes when it starts.
void NoteLetThroughOfThisRun(EmptySide side, const std::vector<SideItem>& items);
void ForgetLetThroughOfThisRun();

// The web scan's last step, where both sides' changes stand recorded: a file let through on
// one side that the other side changed loses its deletion, its row forgotten on the deleting
// side, and the edit goes across as any edit (or again in the next run, should this one stop);
// the log names the file. `cartellaName`: the folder sync's name.
void KeepEditsMadeSinceLetThrough(const QString& cartellaName);

}  // namespace corvane::folders
