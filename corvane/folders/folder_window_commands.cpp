/*
 * Registers one callback that equips a main window with its folder-sync list and commands. For the
 * window it is given, the callback docks a list, lets sync runs and the window's own refresh
 * relist it, and then enables the commands to show the list, create a sync and delete the selected
 * ones. The command handlers capture the list or the window by address, so they belong to that one
 * window.
 */
#include "corvane/folders/folder_window_commands.h"

#include <QAction>
#include <QListWidget>

#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_editor.h"
#include "corvane/folders/folder_editor_rules.h"
#include "corvane/folders/folder_list_window.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/window_commands.h"

void InstallFolderWindowCommands() {
    AddMainWindowCommands([](MainWindow& window) {
        auto* dirs = new frmDirs(window);
        window.addDockWidget(Qt::LeftDockWidgetArea, dirs);
        // A run refreshes the list of the newest main window.
        SetFolderListRefresh([dirs] { dirs->refreshList(); });
        // The main window's refresh relists the folder syncs; its Ctrl+Tab reaches the list.
        window.addDockedList(MainWindow::DockedList::Folders, dirs->list(),
                             [dirs] { dirs->refreshList(); });
        // The refresh set above holds the bare address of this list, so it is emptied once the
        // list is destroyed; a later run would otherwise call into a deleted widget.
        QObject::connect(dirs, &QObject::destroyed, [] { SetFolderListRefresh({}); });

        QAction* view = window.findChild<QAction*>(QStringLiteral("kVizualizzaCartelli"));
        if (view != nullptr) {
            view->setCheckable(true);
            view->setChecked(true);
            // The list closed by its own button only hides; the view command loses its tick.
            QObject::connect(dirs->toggleViewAction(), &QAction::toggled, view,
                             &QAction::setChecked);
        }
        window.enableCommand(QStringLiteral("kVizualizzaCartelli"), [dirs, view] {
            // Without the view action there is no tick to read, so the command simply shows the
            // list.
            dirs->setVisible(view == nullptr || view->isChecked());
        });
        window.enableCommand(QStringLiteral("kNewCartella"), [&window] {
            frmCartella editor(&window);
            // Any ampersand is stripped because the text may carry a menu's shortcut mark, which a
            // window title would show as a plain character.
            editor.setWindowTitle(
                TranslateString(QStringLiteral("frmcartella"), QStringLiteral("frmcartella"),
                                QStringLiteral("1"), QStringLiteral("Nuovo cartella"))
                    .remove(u'&'));
            editor.exec();
        });
        window.enableCommand(QStringLiteral("kEliminaC"), [dirs] {
            const QStringList names = dirs->selectedNames();
            if (names.isEmpty()) {
                ShowMessage(TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                                            QStringLiteral("strmsg4"),
                                            QStringLiteral("Selezionare prima la cartella!")),
                            64);
                return;
            }
            // Relists only when the call returns true; otherwise the list stays as it is.
            if (corvane::folders::DeleteFolderSyncsAsking(names)) {
                dirs->refreshList();
            }
        });
    });
}
