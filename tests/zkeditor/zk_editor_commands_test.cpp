// The main window's web-product sync commands open the wizard.
#include <gtest/gtest.h>

#include "corvane/shell/main_window.h"
#include "corvane/zkeditor/zk_database_wizard.h"
#include "tests/editors/wizard/editors_fixture.h"

namespace {

// Looks up both sync commands in a MainWindow built after InstallZkEditorCommands and checks that
// each entry holds a callable handler; no handler is run, so the wizard itself is not opened here.
class ZkEditorCommands : public EditorsTest {};

TEST_F(ZkEditorCommands, NewAndOpenWebProductSyncAreEnabled) {
    InstallZkEditorCommands();
    MainWindow window;
    for (const char* key : {"kNewZK", "kApriZK"}) {
        const CommandEntry* entry = window.commands().find(QString::fromLatin1(key));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_TRUE(static_cast<bool>(entry->handler)) << key;
    }
}

}  // namespace
