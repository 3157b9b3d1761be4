/*
 * Binds the main window's editor commands to the functions that open the editors.
 * InstallEditorCommands registers one setup function; given a window, it installs the tree hooks,
 * registers the sync editor and then enables the commands. The commands for an existing group or
 * source read the tree's current node when they run, not when they are enabled.
 */
#include "corvane/editors/editor_commands.h"

#include <QPointer>
#include <QTreeWidget>

#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/editor_shell.h"
#include "corvane/editors/group_editor.h"
#include "corvane/editors/new_sync_wizard.h"
#include "corvane/editors/steps_window.h"
#include "corvane/editors/sync_editor_commands.h"
#include "corvane/editors/sync_editor_entry.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/tree_window.h"
#include "corvane/shell/window_commands.h"

namespace {

// Gives an empty name when no node is current; otherwise the text of column 0, which is passed on
// as the name of the group or source to open.
QString currentNodeText(MainWindow& window) {
    const QTreeWidgetItem* node = window.treeWindow()->tree()->currentItem();
    return node == nullptr ? QString() : node->text(0);
}

void connectShell(MainWindow& window) {
    // The hooks are stored outside the window and may outlive it. QPointer turns null when the
    // window is destroyed, so they then give no node and skip the refresh instead of touching a
    // dead window.
    QPointer<MainWindow> main(&window);
    InstallEditorShell({[main]() -> const QTreeWidgetItem* {
                            return main ? main->treeWindow()->tree()->currentItem() : nullptr;
                        },
                        [main] {
                            // Tree and both synchronise menus: an editor may have made
                            // or changed a sync of either kind.
                            if (main) {
                                main->AggiornaElenco();
                                main->AggiornaElencoZK();
                            }
                        }});
}

}  // namespace

void InstallEditorCommands() {
    AddMainWindowCommands([](MainWindow& w) {
        connectShell(w);
        // The new-sync wizard ends in the database-sync editor of this window.
        RegisterSyncEditor([&w](QWidget*, const QString& name, bool created) {
            return OpenSyncEditor(w, name, created);
        });
        w.enableCommand(QStringLiteral("kNewGruppo"), [&w] { ShowNewGroupEditor(&w); });
        w.enableCommand(QStringLiteral("kApriGruppo"),
                        [&w] { ShowGroupEditor(&w, currentNodeText(w)); });
        w.enableCommand(QStringLiteral("kNewFonte"), [&w] { ShowNewDataSourceEditor(&w, true); });
        w.enableCommand(QStringLiteral("kApriFonte"),
                        [&w] { ShowDataSourceEditor(&w, currentNodeText(w)); });
        w.enableCommand(QStringLiteral("kNewSpecifica"), [&w] { RunNewSyncWizard(&w); });
        w.enableCommand(QStringLiteral("kVisualizzaSteps"), [&w] { ShowStepsWindow(&w); });
    });
}
