#include "corvane/folders/lost_let_through.h"

#include <algorithm>

#include "corvane/folders/let_deletions.h"
#include "corvane/shared/errors.h"

namespace corvane::folders {

namespace {

// The note's kind: a file of the sync area beside the deletions' note, which older versions of
// the program never read.
constexpr const char* kLossNote = "perdite";

}  // namespace

void NoteLossLetThrough(const QString& webFolder, const std::vector<SideItem>& webItems) {
    QString err;
    try {
        NoteLetDeletions(webFolder, webItems, err, kLossNote);
    } catch (const CorvaneError&) {
        // Only the words of the others' stop lines depend on it.
    }
}

bool LossLetThroughElsewhere(const QString& webFolder, const std::vector<SideItem>& taken) {
    const LetDeletions note = LetDeletionsOnSite(webFolder, kLossNote);
    return !note.isEmpty() && std::any_of(taken.begin(), taken.end(), [&](const SideItem& item) {
        return note.covers(item);
    });
}

}  // namespace corvane::folders
