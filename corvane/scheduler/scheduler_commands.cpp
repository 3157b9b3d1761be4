#include "corvane/scheduler/scheduler_commands.h"

#include <QMenu>

#include "corvane/scheduler/deleted_tasks.h"
#include "corvane/scheduler/scheduler_window.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/window_commands.h"

void InstallSchedulerCommands() {
    SetDeletedSyncTasksTeller([](const QStringList& names, DeletedItemKind kind) {
        return gcnnLocale ? TasksDeletedWithItems(*gcnnLocale, names, kind) : DeletedSyncTasks{};
    });
    AddMainWindowCommands([](MainWindow& window) {
        window.enableCommand(QStringLiteral("kScheduler"), [&window] {
            // Custom groups are offered when the site offers its custom catalogue, that is
            // when the main window shows the custom-sync menu.
            const QMenu* custom = window.findChild<QMenu*>(QStringLiteral("kCustom"));
            frmScheduler scheduler(custom != nullptr && custom->menuAction()->isVisible(), &window);
            scheduler.exec();
        });
    });
}
