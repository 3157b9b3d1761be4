/*
 * A modal dialog that creates, renames or deletes a configuration group, with the stored groups
 * listed for reference. The field loaded_ decides its mode: empty, Ok creates a group; filled by
 * setGruppo(), Ok saves under the typed name and Delete becomes available. Work on the model goes
 * through groupList(), and its exceptions end in a message box that leaves the dialog open.
 * However the dialog ends, done() refreshes the configuration afterwards.
 */
#include "corvane/editors/group_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/editors/confirm_delete.h"
#include "corvane/editors/editor_shell.h"
#include "corvane/editors/editor_widgets.h"
#include "corvane/editors/form_captions.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/config_tree.h"
#include "corvane/shell/deleted_sync_tasks.h"

namespace {

// The name field accepts no more characters than this, typed or pasted.
constexpr int kGroupNameLength = 15;

Gruppi& groupList() {
    return ConfigurationGroups(QStringLiteral("frmGruppo"));
}

// The key is read as Latin-1 but the Italian wording as UTF-8, so accented letters in it come
// through intact.
QString groupText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmgruppo"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

// Stops at the first sync whose picture number is 5. A group with no sources, or whose sources
// have no syncs, gives false, and remove() then skips the question about web tables.
bool GroupHoldsDatabaseSync(const QString& group) {
    for (const QString& source : TreeSources(group)) {
        for (const TreeSync& sync : TreeSyncs(source)) {
            if (sync.kind.picture == 5) {
                return true;
            }
        }
    }
    return false;
}

// Leaves the dialog ready for a new group; setGruppo() is what turns it to an existing one. The
// widgets get Qt parents, directly or through their layouts, and are deleted with the dialog.
frmGruppo::frmGruppo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGruppo"));
    setModal(true);
    setWindowTitle(QStringLiteral("Gruppo"));

    mstMain = new QTabWidget(this);
    mstMain->setObjectName(QStringLiteral("mstMain"));
    auto* page = new QWidget;
    lbl1 = NamedLabel(page, QStringLiteral("lbl(1)"), QStringLiteral(" Nome Gruppo"));
    txtGruppo = new QLineEdit(page);
    txtGruppo->setObjectName(QStringLiteral("txtGruppo"));
    txtGruppo->setMaxLength(kGroupNameLength);
    lbl0 = NamedLabel(page, QStringLiteral("lbl(0)"),
                      QStringLiteral(" Elenco Gruppi  attualmente memorizzati"));
    eleGruppi = new QTreeWidget(page);
    eleGruppi->setObjectName(QStringLiteral("eleGruppi"));
    eleGruppi->setColumnCount(1);
    eleGruppi->setHeaderLabels({QStringLiteral("Descrizione")});
    eleGruppi->setRootIsDecorated(false);
    // For reference only: the list reacts to nothing.
    eleGruppi->setSelectionMode(QAbstractItemView::NoSelection);
    eleGruppi->setFocusPolicy(Qt::NoFocus);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(lbl1);
    pageLayout->addWidget(txtGruppo);
    pageLayout->addWidget(lbl0);
    pageLayout->addWidget(eleGruppi);
    mstMain->addTab(page, QStringLiteral("Generale"));

    cmdOk = NamedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    cmdOk->setDefault(true);
    cmdAnnulla = NamedButton(this, QStringLiteral("cmdAnnulla"), QStringLiteral("&Annulla"));
    cmdElimina = NamedButton(this, QStringLiteral("cmdElimina"), QStringLiteral("&Elimina"));
    // There is nothing to delete until setGruppo() has loaded a group.
    cmdElimina->setEnabled(false);
    auto* buttons = ButtonRow({cmdOk, cmdElimina, cmdAnnulla});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mstMain);
    layout->addLayout(buttons);
    resize(360, 380);

    connect(cmdOk, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdElimina, &QPushButton::clicked, this, [this] { remove(); });

    // A failed read is reported here and does not escape the constructor: the dialog still opens,
    // with the names added before the failure.
    try {
        for (const QString& name : groupList().Elenco()) {
            auto* item = new QTreeWidgetItem(eleGruppi);
            item->setText(0, groupList().Item(name).ID_Gruppo());
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
    // Comes last because the caption setters write to widgets that must already exist.
    translateCaptions();
}

// Pairs each stored caption name, in lower case, with the setter that puts the text in place. The
// tab widget has one page, so its current index is that page. The Ok button has no entry here and
// keeps its text.
void frmGruppo::translateCaptions() {
    CaptionTargets targets;
    targets
        .add(QStringLiteral("mstmain"),
             [this](const QString& t) { mstMain->setTabText(mstMain->currentIndex(), t); })
        .add(QStringLiteral("frmgruppo"), [this](const QString& t) { setWindowTitle(t); })
        .add(QStringLiteral("lbl(1)"), [this](const QString& t) { lbl1->setText(t); })
        .add(QStringLiteral("lbl(0)"), [this](const QString& t) { lbl0->setText(t); })
        .add(QStringLiteral("cmdelimina"), [this](const QString& t) { cmdElimina->setText(t); })
        .add(QStringLiteral("cmdannulla"), [this](const QString& t) { cmdAnnulla->setText(t); })
        .add(QStringLiteral("elegruppi"),
             [this](const QString& t) { eleGruppi->headerItem()->setText(0, t); });
    TranslateCaptions(QStringLiteral("frmgruppo"), CaptionOrder::AsStored, targets);
}

// On failure loaded_ is emptied and Delete switched off, so the dialog falls back to creating a
// group instead of acting on one that could not be read.
void frmGruppo::setGruppo(const QString& vData) {
    try {
        BusyCursor busy;
        // The name is taken from the model's item, not from the argument, and later serves save()
        // and remove() as the lookup key.
        loaded_ = groupList().Item(vData).ID_Gruppo();
        txtGruppo->setText(loaded_);
        cmdElimina->setEnabled(true);
    } catch (const std::exception& error) {
        loaded_.clear();
        cmdElimina->setEnabled(false);
        ShowMessage(ErrorBoxText(error), 16);
    }
}

void frmGruppo::save() {
    const QString typed = txtGruppo->text();
    // Trimming serves only this test: three blanks are refused, while " Nord " goes on to the
    // model as typed.
    if (typed.trimmed().isEmpty()) {
        ShowMessage(groupText("strmsg", "Nome gruppo invalido!"), 64);
        return;
    }
    try {
        {
            // The inner block ends the busy cursor before the dialog closes; an exception also
            // ends it before the message box appears.
            BusyCursor busy;
            if (loaded_.isEmpty()) {
                // The model trims the name it creates.
                groupList().Crea(typed);
            } else {
                QString newName = typed;
                // The group is looked up by its loaded name, since the typed one may be new:
                // renaming Nord to Sud must still find Nord.
                groupList().Item(loaded_).Salva(newName);
            }
        }
        // Reached only when the model raised no exception; otherwise the dialog stays open with
        // the typed name for another try.
        accept();
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
}

// Acts on loaded_, not on the text field, so a name typed but not saved does not change which
// group is deleted.
void frmGruppo::remove() {
    if (loaded_.isEmpty()) {
        return;
    }
    // The group's syncs take their tasks with them: read now, while they are there to be told.
    const DeletedSyncTasks tasks = DeletedSyncTasksOf(SyncsOfGroup(loaded_));
    if (!AskYesNo(WithDeletedTasksQuestion(
                      groupText("stesto",
                                "Si desidera eliminare il gruppo selezionato eliminando di "
                                "conseguenza l'insieme delle fonti dati ad esso associate?"),
                      tasks),
                  kQuestionNoByDefault)) {
        return;
    }
    try {
        // Only ordinary database syncs have web tables of their own to ask about: the
        // e-commerce and web-product tables belong to the site.
        gblnDeleteWebTable = false;
        // The global flag is reset just before this, so an answer left from an earlier deletion
        // cannot reach Elimina(). A group without such syncs is deleted with the flag false.
        if (GroupHoldsDatabaseSync(loaded_)) {
            ConfirmWebTableDelete(this);
        }
        {
            BusyCursor busy;
            groupList().Elimina(loaded_, gblnDeleteWebTable);
        }
        // Told only once Elimina() has returned; if it throws, the tasks are not reported as gone.
        TellDeletedSyncTasks(tasks);
        if (gblnAppRunning) {
            loaded_.clear();
            accept();
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
}

// Accept, reject and closing the window all pass through here in QDialog, so the refresh also
// follows a Cancel. The base call comes first, so the dialog is already hidden when the refresh
// runs.
void frmGruppo::done(int result) {
    QDialog::done(result);
    RefreshConfiguration();
}

void ShowNewGroupEditor(QWidget* parent) {
    frmGruppo editor(parent);
    editor.exec();
}

// The group is loaded before exec(), so a load error is shown ahead of the dialog, which then
// opens as for a new group.
void ShowGroupEditor(QWidget* parent, const QString& group) {
    frmGruppo editor(parent);
    editor.setGruppo(group);
    editor.exec();
}
