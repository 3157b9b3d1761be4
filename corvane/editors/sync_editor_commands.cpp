#include "corvane/editors/sync_editor_commands.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/sync_editor_texts.h"
#include "corvane/shared/errors.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/tree_window.h"
#include "corvane/shell/window_commands.h"

bool OpenSyncEditor(MainWindow& window, const QString& name, bool created) {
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
    editor.exec();
    window.AggiornaElenco();
    window.AggiornaElencoZK();
    return true;
}

void InstallSyncEditorCommands() {
    AddMainWindowCommands([](MainWindow& window) {
        window.enableCommand(QStringLiteral("kApriSpecifica"), [&window] {
            const QTreeWidgetItem* node = window.treeWindow()->tree()->currentItem();
            if (node != nullptr) {
                OpenSyncEditor(window, node->text(0), false);
            }
        });
    });
}
