/*
 * Answers whether a recorded name may belong to an entry left on the web, by testing the name and
 * its parents against a lower-case set. The scan's entries have to be added before the first
 * question, since a later one cannot change an answer already given.
 */
#include "corvane/folders/names_kept_on_web.h"

#include <algorithm>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/listed_names.h"
#include "corvane/folders/web_listing_items.h"

namespace corvane::folders {

namespace {

// The names the site lists with their bytes: those holding a byte above 127 or a control
// character.
bool isListedWithBytes(const QString& fname) {
    return std::any_of(fname.begin(), fname.end(),
                       [](QChar c) { return c.unicode() >= 0x80 || c.unicode() < 0x20; });
}

}  // namespace

void NamesKeptOnWeb::add(const WebItem& item) {
    if (item.fname.isEmpty()) {
        unnamedEntry_ = true;
        return;
    }
    names_.insert(item.fname.toLower());
    if (!item.twinReading.isEmpty()) {
        names_.insert(item.twinReading.toLower());
    }
}

bool NamesKeptOnWeb::covers(const QString& fname) const {
    if (unnamedEntry_ && isListedWithBytes(fname)) {
        return true;
    }
    // With `a` kept, `a/b.txt` matches on the second pass, through its parent.
    for (QString name = fname; !name.isEmpty(); name = ParentOf(name)) {
        if (names_.contains(name.toLower()) || names_.contains(ListedTextOf(name).toLower())) {
            return true;
        }
    }
    return false;
}

}  // namespace corvane::folders
