#include "tests/shell/safety/own_writes_rounds.h"

namespace {

class StoppedOwnWritesHere : public StoppedOwnWritesTest {
  protected:
    StoppedOwnWritesHere() : StoppedOwnWritesTest("run_safety_own_writes") {}
};

}  // namespace

// A renames a folder while B edits a file of it and runs; A's run writes B's edit into the
// renamed file and sends it up. Stopped anywhere, its copy of B's first edit is no edit of A's.
TEST_F(StoppedOwnWritesHere, ARenameStoppedAtAnyMomentLosesNoLaterEditWhereTheLocalSideWins) {
    stopAtEachMomentOf({"a folder renamed, the local side wins",
                        true,
                        {"cartella/a.txt", "cartella/b.txt", "cartella/c.txt"},
                        renameCartella,
                        "cartella/a.txt",
                        {"rinominata/b.txt", "rinominata/c.txt"}});
}
