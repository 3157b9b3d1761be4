/*
 * Creates, changes or deletes one folder sync. The pointer cartella_ decides the mode: it is null
 * for a new folder sync, and setCartella, called before the window is shown, sets it and locks the
 * fields that may not change. OK normalises the fields, checks them, makes the web folder if one
 * is named and then creates or saves the definition; the window closes only when that succeeds.
 * The pickers merely fill fields, whereas the exclusions window stores its own list. Every way of
 * closing runs through done, which refreshes the folder list.
 */
#include "corvane/folders/folder_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/exclude_folders_window.h"
#include "corvane/folders/folder_editor_rules.h"
#include "corvane/folders/local_folder_picker.h"
#include "corvane/folders/web_folder_picker.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/job_names.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/web/remote_folders.h"

using namespace corvane::folders;

namespace {

QString editorCaption(const char* object, const QString& italian) {
    return TranslateString(QStringLiteral("frmcartella"), QString::fromLatin1(object),
                           QStringLiteral("1"), italian);
}

}  // namespace

frmCartella::frmCartella(QWidget* parent)
    : QDialog(parent),
      mstMain(new QTabWidget(this)),
      lblName(new QLabel),
      txtName(new QLineEdit),
      lblPath(new QLabel),
      txtPath(new QLineEdit),
      btnSelDir(new QPushButton(QStringLiteral("..."))),
      lblWebFolder(new QLabel),
      txtFolderWeb(new QLineEdit),
      cmdSelWebFolder(new QPushButton(QStringLiteral("..."))),
      Label1(new QLabel(QStringLiteral("WEB Path:"))),
      txtWEBPath(new QLineEdit),
      Label2(new QLabel),
      cboPriorita(new QComboBox),
      lblExclude(new QLabel),
      cmdExclude(new QPushButton(QStringLiteral("..."))),
      lblExpl(new QLabel),
      lblExpl2(new QLabel),
      btnOK(new QPushButton(QStringLiteral("&Ok"), this)),
      btnDel(new QPushButton(this)),
      btnCancel(new QPushButton(this)) {
    setObjectName(QStringLiteral("frmCartella"));
    const std::pair<QObject*, const char*> names[] = {{mstMain, "mstMain"},
                                                      {lblName, "lblName"},
                                                      {txtName, "txtName"},
                                                      {lblPath, "lblPath"},
                                                      {txtPath, "txtPath"},
                                                      {btnSelDir, "btnSelDir"},
                                                      {lblWebFolder, "lblWebFolder"},
                                                      {txtFolderWeb, "txtFolderWeb"},
                                                      {cmdSelWebFolder, "cmdSelWebFolder"},
                                                      {Label1, "Label1"},
                                                      {txtWEBPath, "txtWEBPath"},
                                                      {Label2, "Label2"},
                                                      {cboPriorita, "cboPriorita"},
                                                      {lblExclude, "lblExclude"},
                                                      {cmdExclude, "cmdExclude"},
                                                      {lblExpl, "lblExpl"},
                                                      {lblExpl2, "lblExpl2"},
                                                      {btnOK, "btnOK"},
                                                      {btnDel, "btnDel"},
                                                      {btnCancel, "btnCancel"}};
    for (const auto& [object, name] : names) {
        object->setObjectName(QString::fromLatin1(name));
    }
    txtName->setMaxLength(50);
    txtPath->setMaxLength(255);
    txtFolderWeb->setMaxLength(255);
    txtWEBPath->setMaxLength(255);
    // The web path is hidden but still in use: setCartella fills the field and ok reads it back,
    // so an existing value survives a save.
    Label1->hide();
    txtWEBPath->hide();
    lblExpl->setWordWrap(true);
    lblExpl2->setWordWrap(true);
    lblExpl2->setStyleSheet(QStringLiteral("color: red"));
    // A push button with autoDefault on, as it is by default in a dialog, takes Enter as a click.
    // With it off, Enter goes on to keyPressEvent and moves the focus, even from a button; Space
    // still presses it.
    for (QPushButton* button : {btnOK, btnDel, btnCancel, btnSelDir, cmdSelWebFolder, cmdExclude}) {
        button->setAutoDefault(false);
    }

    // The labels and fields were made without a parent. Adding them to a layout installed on the
    // page makes them its children, and so the tab widget, which takes the page, deletes them in
    // the end.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(txtName, 0, 1);
    grid->addWidget(lblPath, 1, 0);
    grid->addWidget(txtPath, 1, 1);
    grid->addWidget(btnSelDir, 1, 2);
    grid->addWidget(lblWebFolder, 2, 0);
    grid->addWidget(txtFolderWeb, 2, 1);
    grid->addWidget(cmdSelWebFolder, 2, 2);
    grid->addWidget(Label1, 3, 0);
    grid->addWidget(txtWEBPath, 3, 1);
    grid->addWidget(Label2, 4, 0);
    grid->addWidget(cboPriorita, 4, 1);
    grid->addWidget(lblExclude, 5, 0, 1, 2);
    grid->addWidget(cmdExclude, 5, 2);
    grid->addWidget(lblExpl, 6, 0, 1, 3);
    grid->addWidget(lblExpl2, 7, 0, 1, 3);
    // The empty row 8 takes the spare height, which keeps the rows above together at the top.
    grid->setRowStretch(8, 1);
    mstMain->addTab(page, QString());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnDel);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mstMain);
    layout->addLayout(buttons);
    resize(560, 380);

    // The combo box gets its two items in this call, so an index can be chosen only after it.
    TranslateCaptions();
    cboPriorita->setCurrentIndex(0);

    connect(btnOK, &QPushButton::clicked, this, &frmCartella::ok);
    connect(btnDel, &QPushButton::clicked, this, &frmCartella::remove);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelDir, &QPushButton::clicked, this, &frmCartella::pickLocalFolder);
    connect(cmdSelWebFolder, &QPushButton::clicked, this, &frmCartella::pickWebFolder);
    connect(cmdExclude, &QPushButton::clicked, this, &frmCartella::openExclusions);
}

void frmCartella::TranslateCaptions() {
    // A window title shows '&' as a plain character instead of using it to mark a shortcut key, so
    // it is taken out.
    setWindowTitle(editorCaption("frmcartella", QStringLiteral("Nuova cartella")).remove(u'&'));
    mstMain->setTabText(0, editorCaption("mstmain", QStringLiteral("Generale")));
    lblName->setText(editorCaption("lblname", QStringLiteral("Nome cartella")));
    lblPath->setText(editorCaption("lblpath", QStringLiteral("Percorso:")));
    lblWebFolder->setText(editorCaption("lblwebfolder", QStringLiteral("WEB cartella")));
    Label2->setText(editorCaption("label2", QStringLiteral("Priorità dati in sincronizzazione:")));
    lblExclude->setText(editorCaption(
        "lblexclude", QStringLiteral("Escludi sottocartelle dalla sincronizzazione")));
    lblExpl->setText(editorCaption(
        "lblexpl", QStringLiteral("L'aggiunta, la modifica o la cancellazione di un file dalla "
                                  "cartella locale ha come conseguenza l'aggiunta, la modifica o "
                                  "la cancellazione dello stesso file su web.")));
    lblExpl2->setText(editorCaption(
        "lblexpl2", QStringLiteral("ATTENZIONE! La cancellazione di un file da web ha come "
                                   "effetto la cancellazione del file locale.")));
    btnDel->setText(editorCaption("btndel", QStringLiteral("Elimina")));
    btnCancel->setText(editorCaption("btncancel", QStringLiteral("Annulla")));
    // The order carries meaning: setCartella and ok treat index 0 as local and index 1 as remote,
    // whatever the captions say. Refilling also returns the choice to the first item, so a call
    // made after setCartella would lose the priority shown.
    cboPriorita->clear();
    cboPriorita->addItem(editorCaption("cbopriorita1", QStringLiteral("Locale")));
    cboPriorita->addItem(editorCaption("cbopriorita2", QStringLiteral("Remota")));
}

bool frmCartella::setCartella(const QString& name) {
    // The object belongs to the collection: it is kept here as a plain pointer and never deleted.
    // An unknown name returns false before any field changes, and the window stays set for a new
    // folder sync.
    Cartella* found = FolderSyncs().Item(name);
    if (found == nullptr) {
        return false;
    }
    cartella_ = found;
    txtName->setText(found->Name);
    txtPath->setText(found->Path);
    txtWEBPath->setText(found->WEBPath);
    txtFolderWeb->setText(found->WEBFolder);
    // A true Priority means that the local side wins, which is index 0; ok makes the same
    // translation the other way.
    cboPriorita->setCurrentIndex(found->Priority ? 0 : 1);
    // The name and the web folder of an existing folder sync stay as they are.
    txtName->setEnabled(false);
    txtFolderWeb->setEnabled(false);
    cmdSelWebFolder->hide();
    return true;
}

void frmCartella::ok() {
    FolderEditorValues values{txtName->text(), txtPath->text(), txtWEBPath->text(),
                              txtFolderWeb->text(), cboPriorita->currentIndex() == 0};
    // Runs before the checks, so the tests, the fields and the stored definition all work on the
    // same normalised values.
    NormaliseEditorValues(values);
    // Only a new folder sync has its name checked. The field of an existing one is locked, and
    // saving uses the stored name anyway.
    if (cartella_ == nullptr) {
        if (const auto refusal = JobNameRefusal(values.name.trimmed())) {
            ShowMessage(*refusal, 64);
            return;
        }
    }
    // Both paths are written back before the refusal below, so the operator sees the normalised
    // form even when it is refused. The web folder is written back only once it has passed.
    txtPath->setText(values.path);
    txtWEBPath->setText(values.webPath);
    if (IsRefusedWebPath(values.webPath) || IsRefusedWebPath(values.webFolder)) {
        ShowMessage(EditorText("strmsg1", QStringLiteral("Nome cartella invalido!")), 64);
        return;
    }
    txtFolderWeb->setText(values.webFolder);
    try {
        QString message;
        if (cartella_ == nullptr) {
            // A blank web folder stands for the whole site, which is why nothing is made on the
            // web and a question is asked instead.
            if (!values.webFolder.trimmed().isEmpty()) {
                BusyCursor busy;
                QString err;
                qint64 number = 0;
                // This inner handler keeps a failed Remote_MkDir away from the outer one, which
                // would end the creation. The text left in err is preferred, and the exception's
                // own description serves when err is empty.
                try {
                    Remote_MkDir(values.webFolder, err, number);
                } catch (const CorvaneError& error) {
                    // A folder that cannot be made (it exists already, say) does not stop the
                    // creation: the operator is told and the folder sync is made.
                    ShowMessage(err.isEmpty() ? error.description : err, 16);
                }
            } else if (!AskYesNo(
                           EditorText("strmsg5", QStringLiteral("Si desidera di sincronizzare la "
                                                                "cartella locale con l'intera "
                                                                "cartella del sito?")),
                           32)) {
                // After a no, nothing has been created, and the focus goes to the field that has
                // to be filled in.
                txtFolderWeb->setFocus();
                return;
            }
            // If Crea throws, the assignment does not take place: cartella_ stays null, and the
            // next OK is again a creation that starts with the web folder.
            cartella_ = FolderSyncs().Crea(values.name, values.path, values.webPath,
                                           values.localWins, message, values.webFolder);
        } else {
            // The name comes from the definition and not from the field, so a save cannot rename a
            // folder sync.
            cartella_->Salva(cartella_->Name, values.path, values.webPath, values.localWins,
                             message, values.webFolder);
        }
        // Reached only when nothing above has thrown; after an error the window stays open with
        // the fields as they are.
        accept();
    } catch (const CorvaneError& error) {
        // The definitions' own refusals are told as the invalid folder, with their reason
        // below it, so the operator knows what to change.
        ShowMessage(error.number == kDefaultErrorNumber
                        ? EditorText("strmsg1", QStringLiteral("Nome cartella invalido!")) +
                              QStringLiteral("\n") + error.description
                        : error.description,
                    16);
    }
}

void frmCartella::remove() {
    if (cartella_ == nullptr) {
        // Nothing stored yet: the question is asked, and nothing is deleted.
        AskYesNo(EditorText("strmsg4",
                            QStringLiteral("Si desidera eliminare la cartella selezionata ?")),
                 32);
        return;
    }
    // A copy, so that the name does not depend on the definition object while its folder sync is
    // being deleted.
    const QString name = cartella_->Name;
    if (DeleteFolderSyncAsking(name)) {
        // The definition is gone, so the pointer is cleared before accept runs the closing steps.
        // When the call above returns false, both the pointer and the window stay.
        cartella_ = nullptr;
        accept();
    }
}

void frmCartella::pickLocalFolder() {
    frmSelectDir picker(this);
    // The picker opens at the path now in the field, whether typed or stored.
    picker.setDirectory(txtPath->text().trimmed());
    picker.exec();
    // The outcome is read from the picker's flag and not from the result of exec. After a cancel
    // the field keeps its text.
    if (!picker.WasCancel) {
        txtPath->setText(picker.Dir);
    }
}

void frmCartella::pickWebFolder() {
    frmWebFolder picker(this);
    bool loaded = false;
    {
        BusyCursor busy;
        loaded = picker.load();
    }
    // When loading fails, the picker is not shown and the field is left alone.
    if (loaded) {
        picker.exec();
        if (!picker.blnWasAnnulla) {
            txtFolderWeb->setText(picker.strReturnPath);
        }
    }
}

void frmCartella::openExclusions() {
    // The exclusions window lists the subfolders of this path as candidates, so it needs one
    // before it opens.
    if (txtPath->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Scegli prima i cartella locale!"), 64);
        return;
    }
    // The third argument tells whether the folder sync is new; for an existing one, saving the
    // list also clears its work tables. That window stores the list itself, so cancelling this
    // editor afterwards does not take it back.
    frmExcludeFolders exclusions(txtName->text(), txtPath->text(), cartella_ == nullptr, this);
    exclusions.exec();
}

void frmCartella::keyPressEvent(QKeyEvent* event) {
    // Enter moves on to the next field, as Tab does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The event is not passed on, so the dialog's own handling of Enter, which would click a
        // default button, does not take place.
        focusNextChild();
        return;
    }
    // The other keys keep their usual meaning in a dialog, Escape among them, which rejects it.
    QDialog::keyPressEvent(event);
}

void frmCartella::done(int result) {
    // QDialog's accept and reject both end in done, so the refresh below follows a cancel as well
    // as an OK or a deletion. The base call comes first, and the window is already hidden when the
    // list is refreshed.
    QDialog::done(result);
    RefreshFolderList();
}
