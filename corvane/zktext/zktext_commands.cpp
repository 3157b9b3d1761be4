/*
 * Connects the main window's kApriZKTxt command to the text-sync wizard, opened on the text of the
 * current tree node. Both lists are refreshed afterwards, whatever the wizard's outcome; without a
 * current node nothing happens.
 */
#include "corvane/zktext/zktext_commands.h"

#include <QTreeWidget>

#include "corvane/shell/main_window.h"
#include "corvane/shell/tree_window.h"
#include "corvane/shell/window_commands.h"
#include "corvane/zktext/frm_zk_txt.h"

void InstallZkTextCommands() {
    AddMainWindowCommands([](MainWindow& window) {
        window.enableCommand(QStringLiteral("kApriZKTxt"), [&window] {
            const QTreeWidgetItem* node = window.treeWindow()->tree()->currentItem();
            if (node != nullptr) {
                RunZkTextWizard(&window, node->text(0), true);
                window.AggiornaElenco();
                window.AggiornaElencoZK();
            }
        });
    });
}
