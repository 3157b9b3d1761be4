#include <gtest/gtest.h>

#include <QStringList>

#include "corvane/folders/folder_names.h"

using corvane::folders::CopyAtTheSamePlace;

namespace {

// A file moved with a folder renamed above it, and the copies of its bytes that went up under
// new names: which of them is the file, if any can be told.
TEST(CopyPlaces, TheCopyAtTheSamePlaceBelowTheRenamedFolderIsTheFile) {
    const struct {
        const char* fname;
        QStringList candidates;
        int chosen;  // -1: none can be told
    } cases[] = {
        {"sub/x.txt", {"sub2/x.txt"}, 0},
        {"sub/x.txt", {"sub2/y.txt"}, -1},
        {"p/a/m.txt", {"p 2/b/m.txt", "p 2/a/m.txt"}, 1},
        {"p/a/m.txt", {"q/a/m.txt", "r/a/m.txt"}, -1},
        // One copy a level deeper: the path below the renamed folder tells them apart.
        {"sub/x.txt", {"sub2/b/x.txt", "sub2/x.txt"}, 1},
        {"sub/b/x.txt", {"sub2/b/x.txt", "sub2/x.txt"}, 0},
        {"sub/x.txt", {"sub2/b/x.txt", "sub2/x.txt", "sub2/b/c/x.txt"}, 1},
        {"a/sub/x.txt", {"a/sub2/c/x.txt", "a/sub2/x.txt"}, 1},
        // Copies in folders of their own, one deeper: no folder holds both.
        {"sub/x.txt", {"other/b/x.txt", "sub2/x.txt"}, -1},
        // The content of the folder moved up out of it: no renamed folder holds the copies.
        {"sub/x.txt", {"b/x.txt", "x.txt"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fname + (QStringLiteral(" among ") + c.candidates.join(u',')).toStdString());
        const auto chosen = CopyAtTheSamePlace(QString::fromLatin1(c.fname), c.candidates);
        EXPECT_EQ(chosen ? static_cast<int>(*chosen) : -1, c.chosen);
    }
}

}  // namespace
