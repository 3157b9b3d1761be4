#include "corvane/editors/sync_editor_commands.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/sync_editor_texts.h"
#include "corvane/shared/errors.h"
#include "corvane/shell/config_tree.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/tree_window.h"
#include "corvane/shell/window_commands.h"

namespace {

// Opens the editor on the sync and, once it closes, rebuilds tree and menus. `caption`, when
// given, replaces the caption the editor takes from the sync.
bool openEditor(MainWindow& window, const QString& name, bool created, const QString& caption) {
    frmSpecifica editor(&window);
    try {
        editor.setSpecifica(name);
    } catch (const CorvaneError&) {
        // The source did not answer: the editor said so and is not shown.
        return false;
    }
    if (created) {
        editor.setWindowTitle(FormCaption(QStringLiteral("frmspecifica"),
                                          QStringLiteral("frmspecifica"),
                                          QStringLiteral("Specifica")));
    } else {
        editor.setSyncOpen(true);
        editor.strLastSQLString =
            editor.findChild<QPlainTextEdit*>(QStringLiteral("txtSql"))->toPlainText();
    }
    if (!caption.isEmpty()) {
        editor.setWindowTitle(caption);
    }
    editor.exec();
    window.AggiornaElenco();
    window.AggiornaElencoZK();
    return true;
}

// The tree's selected node, when it is a sync of the tag.
const QTreeWidgetItem* selectedSync(MainWindow& window, const QString& tag) {
    const QTreeWidgetItem* node = window.treeWindow()->tree()->currentItem();
    return node != nullptr && node->data(0, Qt::UserRole).toString() == tag ? node : nullptr;
}

}  // namespace

bool OpenSyncEditor(MainWindow& window, const QString& name, bool created) {
    return openEditor(window, name, created, QString());
}

void InstallSyncEditorCommands() {
    AddMainWindowCommands([](MainWindow& window) {
        window.enableCommand(QStringLiteral("kApriSpecifica"), [&window] {
            if (const QTreeWidgetItem* node = selectedSync(window, tree_tag::kSync)) {
                OpenSyncEditor(window, node->text(0), false);
            }
        });
        // An e-commerce sync opens in the same editor, captioned as one.
        window.enableCommand(QStringLiteral("kApriSpecificaE"), [&window] {
            if (const QTreeWidgetItem* node = selectedSync(window, tree_tag::kECommerceSync)) {
                openEditor(
                    window, node->text(0), false,
                    FormCaption(QStringLiteral("frmespecifica"), QStringLiteral("frmespecifica"),
                                QStringLiteral("E-Bussines specifica")));
            }
        });
    });
}
