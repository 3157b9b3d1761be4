#include "tests/shell/safety/own_writes_rounds.h"

namespace {

class StoppedReplacementByAFolder : public StoppedOwnWritesTest {
  protected:
    StoppedReplacementByAFolder() : StoppedOwnWritesTest("run_safety_replaced") {}
};

}  // namespace

// A replaces a file by a folder while B leaves it as it is; A's run, which nothing on the web
// contradicts, deletes the web file and puts its folder in its place. Stopped between the two,
// the web listed the file as deleted, and B's edit of it after the stop gave way to that
// deletion where the web wins: a replacement is no deletion, and a complete run would have
// kept the edit beside the folder.
TEST_F(StoppedReplacementByAFolder, AFileReplacedByAFolderStoppedAtAnyMomentLosesNoLaterEdit) {
    stopAtEachMomentOf({"a file replaced by a folder while B left it, the web wins",
                        false,
                        {"k", "altro.txt"},
                        replaceKByFolder,
                        "k",
                        {"altro.txt"},
                        [](const QString&, const QByteArray&) {}});
}
