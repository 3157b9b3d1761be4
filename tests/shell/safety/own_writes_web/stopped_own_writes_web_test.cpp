#include "tests/shell/safety/own_writes_rounds.h"

namespace {

class StoppedOwnWritesWebWins : public StoppedOwnWritesTest {
  protected:
    StoppedOwnWritesWebWins() : StoppedOwnWritesTest("run_safety_writes_web") {}
};

}  // namespace

// As where the local side wins: the web's priority changes nothing of it.
TEST_F(StoppedOwnWritesWebWins, ARenameStoppedAtAnyMomentLosesNoLaterEditWhereTheWebWins) {
    stopAtEachMomentOf({"a folder renamed, the web wins",
                        false,
                        {"cartella/a.txt", "cartella/b.txt", "cartella/c.txt"},
                        renameCartella,
                        "cartella/a.txt",
                        {"rinominata/b.txt", "rinominata/c.txt"}});
}
