/*
 * Checks that InstallToolsCommands, called before the MainWindow is built, leaves the keys
 * kOpzioni, kMail and kImporta with a handler in its command table, without running them.
 */
#include "corvane/tools/tools_commands.h"
#include "corvane/shell/main_window.h"
#include "tests/tools/windows/tools_fixture.h"

namespace {

class ToolsCommands : public ToolsWindows {};

TEST_F(ToolsCommands, TheToolsMenuOpensItsWindows) {
    InstallToolsCommands();
    MainWindow window;
    for (const char* key : {"kOpzioni", "kMail", "kImporta"}) {
        const CommandEntry* entry = window.commands().find(QString::fromLatin1(key));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_TRUE(static_cast<bool>(entry->handler)) << key;
    }
}

}  // namespace
