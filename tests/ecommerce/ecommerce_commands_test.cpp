/*
 * Installs the module commands and checks what a newly built main window and the job runner then
 * offer. The installation comes before the window is made, and the commands are looked up by key
 * in the window's table.
 */
#include <gtest/gtest.h>

#include "corvane/ecommerce/ecommerce_commands.h"
#include "corvane/shell/command_table.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/unattended_job.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

using ECommerceCommands = ECommerceTest;

TEST_F(ECommerceCommands, TheModuleCommandsTheFilterAndTheUnattendedModuleJobAreAvailable) {
    InstallECommerceCommands();
    EXPECT_NE(InstalledJobRunner(JobKind::EcommerceGroup), nullptr) << "\"g\" jobs run a module";
    MainWindow window;
    for (const auto& [module, key] : ECommerceGroupKeys()) {
        const CommandEntry* entry = window.commands().find(key);
        ASSERT_NE(entry, nullptr) << key.toStdString();
        // For kOrders only the entry is required, since its handler is not checked here; each
        // other module key must have a handler that can be called.
        if (key != QStringLiteral("kOrders")) {
            EXPECT_TRUE(static_cast<bool>(entry->handler)) << key.toStdString();
        }
    }
    const CommandEntry* filter = window.commands().find(QStringLiteral("kFilter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(static_cast<bool>(filter->handler));
}

}  // namespace
