#pragma once

#include <QString>
#include <vector>

#include "corvane/folders/empty_side.h"

// A local folder that is not provably the one recorded (a share that did not mount, at any
// level) and whose loss its installation's operator let through takes the items from the web,
// and so from every other installation of the folder, which stops and keeps them (empty_side.h).
// Such an installation would otherwise read only that its web folder lost them, and look for the
// fault on the site. So the letting installation notes those items on the site too, in a note of
// their own that takes nothing for deleted, and the stopping installation says in its stop line
// that another installation let them go.
namespace corvane::folders {

// Notes on the site that this installation let through the loss of `webItems` (web names below
// `webFolder`, with the versions the web's record gives). A note the site does not keep leaves
// the others' stop lines as they were: they stop all the same.
void NoteLossLetThrough(const QString& webFolder, const std::vector<SideItem>& webItems);

// Whether another installation let through the loss of one of `taken` (web items recorded here,
// at the versions recorded), as the site's note names them.
bool LossLetThroughElsewhere(const QString& webFolder, const std::vector<SideItem>& taken);

}  // namespace corvane::folders
