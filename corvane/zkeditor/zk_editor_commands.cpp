/*
 * Connects the main window's kNewZK and kApriZK commands to the wizards that create or reopen a
 * web-product sync. A new sync goes through frmNuovaSpecifica first, and its answers then go to
 * frmZKDatabase or to the text wizard held by RegisterZkTextWizard. With no text wizard
 * registered, a text sync gets no second step. The tree is refreshed afterwards, unless the first
 * wizard was cancelled or no node was selected.
 */
#include "corvane/editors/editor_shell.h"
#include "corvane/editors/new_sync_wizard.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/tree_window.h"
#include "corvane/shell/window_commands.h"
#include "corvane/zkeditor/zk_database_wizard.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <utility>

namespace {

// A function-local static is built on first use, so registration also works from another file's
// static initialiser.
ZkTextWizard& TextWizard() {
    static ZkTextWizard wizard;
    return wizard;
}

// A web-product sync over a database: the new-sync wizard in web-product mode creates its
// row, then this wizard completes it (a text-file sync belongs to the text wizard).
void NewZkSync(QWidget* parent) {
    // These copies outlive the first wizard, which the inner block destroys before the second
    // opens.
    QString created;
    QString webDatabase;
    QString syncPadre;
    bool persons = false;
    bool text = false;
    {
        frmNuovaSpecifica wizard(parent, true);
        wizard.exec();
        if (wizard.WasCancel) {
            return;
        }
        created = wizard.SpecificaName;
        text = wizard.blnIsZKText;
        webDatabase = wizard.cboWebData->currentText();
        persons = wizard.blnPersons;
        syncPadre = wizard.strSyncPadre;
    }
    if (!text) {
        OpenZkDatabaseWizard(parent, created, false);
    } else if (TextWizard()) {
        TextWizard()(parent, created, webDatabase, persons, syncPadre);
    }
    RefreshConfiguration();
}

}  // namespace

// Hands back the previous wizard, so a caller can restore it.
ZkTextWizard RegisterZkTextWizard(ZkTextWizard wizard) {
    return std::exchange(TextWizard(), std::move(wizard));
}

bool OpenZkDatabaseWizard(QWidget* parent, const QString& syncName, bool opened) {
    frmZKDatabase wizard(syncName, opened, parent);
    wizard.exec();
    return wizard.saved();
}

void InstallZkEditorCommands() {
    AddMainWindowCommands([](MainWindow& w) {
        w.enableCommand(QStringLiteral("kNewZK"), [&w] { NewZkSync(&w); });
        w.enableCommand(QStringLiteral("kApriZK"), [&w] {
            const QTreeWidgetItem* node = w.treeWindow()->tree()->currentItem();
            if (node) {
                OpenZkDatabaseWizard(&w, node->text(0), true);
                RefreshConfiguration();
            }
        });
    });
}
