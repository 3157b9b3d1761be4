#include "tests/shell/safety/own_writes_rounds.h"

namespace {

class StoppedOwnWritesOfAClash : public StoppedOwnWritesTest {
  protected:
    StoppedOwnWritesOfAClash() : StoppedOwnWritesTest("run_safety_writes_kinds") {}
};

}  // namespace

// A replaces a file by a folder while B edits the file and runs; where the web wins, A's run
// moves its folder aside and takes B's edit. Stopped anywhere, what it took is no edit of A's.
TEST_F(StoppedOwnWritesOfAClash, AFileReplacedByAFolderStoppedAtAnyMomentLosesNoLaterEdit) {
    stopAtEachMomentOf({"a file replaced by a folder, the web wins",
                        false,
                        {"k", "altro.txt"},
                        replaceKByFolder,
                        "k",
                        {"altro.txt"}});
}
