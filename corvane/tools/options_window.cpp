/*
 * Builds the options dialog, one function for each of its six tabs, and moves values between the
 * widgets and the stored options. The builders run before load(), which fills the widgets they
 * made and relies on the signals they connected. Values leave by two routes: the date format, the
 * programs of a sync and the SQL Server settings are saved by buttons on their tabs, while the log
 * boxes, the e-commerce fields and the packet size wait until the window closes. While load()
 * runs, loading_ holds back the handlers that would show a message, erase settings or query the
 * server.
 */
#include "corvane/tools/options_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/store_settings.h"
#include "corvane/tools/form_captions.h"
#include "corvane/tools/program_options.h"
#include "corvane/tools/sql_store_settings.h"
#include "corvane/tools/store_move_window.h"
#include "corvane/tools/sync_options.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

using namespace corvane::tools;

// The object name is more than a label for debugging: translateCaptions finds a control by it,
// compared in lower case, so a renamed control no longer gets its translation.
template <typename Widget>
Widget* optionsNamed(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Without word wrap the label would ask for the width of its whole text on one line and stretch
// the window.
QLabel* wrappedLabel(const char* name, const QString& text) {
    auto* label = optionsNamed(new QLabel(text), name);
    label->setWordWrap(true);
    return label;
}

// A list of syncs with the one column "Sync" (no key: the same in both languages).
QTreeWidget* syncList(const char* name) {
    auto* list = optionsNamed(new QTreeWidget, name);
    list->setColumnCount(1);
    list->setHeaderLabels({QStringLiteral("Sync")});
    // The items have no children, so the space for the expand arrows is not needed.
    list->setRootIsDecorated(false);
    return list;
}

// The key is plain ASCII, but the Italian text may hold accented letters and is therefore read as
// UTF-8.
QString vars(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmoptions"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

QIcon syncIcon(QWidget* owner, bool webProduct) {
    return owner->style()->standardIcon(webProduct ? QStyle::SP_DriveNetIcon
                                                   : QStyle::SP_FileDialogDetailedView);
}

}  // namespace

OptionsWindow::OptionsWindow(QWidget* parent) : QDialog(parent), tabs_(new QTabWidget) {
    setObjectName(QStringLiteral("frmOptions"));
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    // The order of the tabs is fixed by translateCaptions, which addresses them by the positions
    // 0, 2 and 4; a tab inserted or moved here needs those numbers changed as well.
    tabs_->addTab(buildDateFormatTab(), QStringLiteral("Formato data"));
    tabs_->addTab(buildLogTab(), QStringLiteral("Log data"));
    tabs_->addTab(buildProgramsTab(), QStringLiteral("Eseguire un'applicazione"));
    tabs_->addTab(buildECommerceTab(), QStringLiteral("E - Commerce"));
    tabs_->addTab(buildSqlServerTab(), QStringLiteral("Usa SQL Server"));
    tabs_->addTab(buildWebTab(), QStringLiteral("WEB"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    resize(620, 440);
    // Comes last because it writes to widgets from all the builders, whose pointers are not set
    // before.
    load();
}

QWidget* OptionsWindow::buildDateFormatTab() {
    auto* tab = new QWidget;
    lvwSpec_ = syncList("lvwSpec");
    lblFormat_ = optionsNamed(new QLabel(QStringLiteral("Formato data:")), "lblFormat");
    txtFormat_ = optionsNamed(new QLineEdit, "txtFormat");
    txtFormat_->setMaxLength(30);
    chkAll_ = optionsNamed(new QCheckBox(QStringLiteral("Applica a tutte le syncs")), "chkAll");
    cmdSalva_ = optionsNamed(new QPushButton(QStringLiteral("&Salva / Aggiorna")), "cmdSalva");
    cmdAnnulla_ = optionsNamed(new QPushButton(QStringLiteral("&Annulla")), "cmdAnnulla");
    auto* side = new QVBoxLayout;
    side->addWidget(lblFormat_);
    side->addWidget(txtFormat_);
    side->addWidget(chkAll_);
    side->addStretch();
    side->addWidget(cmdSalva_);
    side->addWidget(cmdAnnulla_);
    auto* layout = new QHBoxLayout(tab);
    layout->addWidget(lvwSpec_, 1);
    layout->addLayout(side, 1);
    // Connected before load() fills the list, so that selecting the first row there also shows its
    // format. The item is null when the list has no current row.
    connect(lvwSpec_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showDateFormat(item); });
    connect(cmdSalva_, &QPushButton::clicked, this, [this] { saveDateFormat(); });
    // Cancelling drops a date format typed but not saved; a format already saved with the button
    // stays saved.
    connect(cmdAnnulla_, &QPushButton::clicked, this, [this] { reject(); });
    return tab;
}

// Nothing is connected here: the three boxes take effect through storeOnClose, which reads them
// when the window closes.
QWidget* OptionsWindow::buildLogTab() {
    auto* tab = new QWidget;
    chkSaveVelmorLogs_ = optionsNamed(
        new QCheckBox(QStringLiteral("Salva i dati dal log per ogni sincronizzazione effettuata "
                                     "tramite l'applicazione Corvane")),
        "chkSaveVelmorLogs");
    chkViewSQLVelmor_ = optionsNamed(
        new QCheckBox(QStringLiteral("Scrivi nel log le istruzioni SQL con cui il programma "
                                     "inserisce, aggiorna e cancella i dati della tabella "
                                     "sorgente locale")),
        "chkViewSQLVelmor");
    chkViewSQLScheduler_ =
        optionsNamed(new QCheckBox(QStringLiteral("Scrivi nel log le stesse istruzioni SQL per le "
                                                  "sincronizzazioni avviate dallo schedulatore")),
                     "chkViewSQLScheduler");
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(chkSaveVelmorLogs_);
    layout->addWidget(chkViewSQLScheduler_);
    layout->addWidget(chkViewSQLVelmor_);
    layout->addStretch();
    return tab;
}

// The numbering of the names does not follow the screen: txtFormat22_ with cmdScegli2 is the
// program run before the sync, txtFormat2_ with cmdScegli the one run after it. Mixing them up
// would swap the two programs without any error.
QWidget* OptionsWindow::buildProgramsTab() {
    auto* tab = new QWidget;
    lvwSpec2_ = syncList("lvwSpec2");
    lblDescr_ = wrappedLabel("lblDescr",
                             QStringLiteral("Eseguire un'applicazione prima di  sincronizzazione"));
    lblPercorso_ = optionsNamed(new QLabel(QStringLiteral("Scegli il percorso:")), "lblPercorso");
    txtFormat22_ = optionsNamed(new QLineEdit, "txtFormat22");
    txtFormat22_->setMaxLength(255);
    auto* cmdScegli2 = optionsNamed(new QPushButton(QStringLiteral("....")), "cmdScegli2");
    chkAttesa_ =
        optionsNamed(new QCheckBox(QStringLiteral(
                         "Aspetta di finire prima di cominciare il processo di sincronizzazione")),
                     "chkAttesa");
    lblDescr2_ =
        wrappedLabel("lblDescr2", QStringLiteral("Eseguire un'applicazione dopo sincronizzazione"));
    lblPercorso2_ = optionsNamed(new QLabel(QStringLiteral("Scegli il percorso:")), "lblPercorso2");
    txtFormat2_ = optionsNamed(new QLineEdit, "txtFormat2");
    txtFormat2_->setMaxLength(255);
    auto* cmdScegli = optionsNamed(new QPushButton(QStringLiteral("....")), "cmdScegli");
    cmdSalva2_ = optionsNamed(new QPushButton(QStringLiteral("Salva")), "cmdSalva2");

    auto* before = new QHBoxLayout;
    before->addWidget(txtFormat22_);
    before->addWidget(cmdScegli2);
    auto* after = new QHBoxLayout;
    after->addWidget(txtFormat2_);
    after->addWidget(cmdScegli);
    auto* side = new QVBoxLayout;
    side->addWidget(lblDescr_);
    side->addWidget(lblPercorso_);
    side->addLayout(before);
    side->addWidget(chkAttesa_);
    side->addSpacing(12);
    side->addWidget(lblDescr2_);
    side->addWidget(lblPercorso2_);
    side->addLayout(after);
    side->addStretch();
    side->addWidget(cmdSalva2_);
    auto* layout = new QHBoxLayout(tab);
    layout->addWidget(lvwSpec2_, 1);
    layout->addLayout(side, 2);
    connect(lvwSpec2_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showPrograms(item); });
    connect(cmdScegli, &QPushButton::clicked, this, [this] { browse(txtFormat2_); });
    connect(cmdScegli2, &QPushButton::clicked, this, [this] { browse(txtFormat22_); });
    connect(cmdSalva2_, &QPushButton::clicked, this, [this] { saveProgramsOfSync(); });
    return tab;
}

QWidget* OptionsWindow::buildECommerceTab() {
    auto* tab = new QWidget;
    chkBus9_ =
        optionsNamed(new QCheckBox(QStringLiteral("&La sincronizzazione e-commerce verrà fatta "
                                                  "utilizzando un database Business 9")),
                     "chkBus9");
    lblCodice_ = optionsNamed(
        new QLabel(QStringLiteral("Codice ditta da usare per importazione ordini")), "lblCodice");
    txtCodice_ = optionsNamed(new QLineEdit, "txtCodice");
    txtCodice_->setMaxLength(12);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(chkBus9_);
    layout->addWidget(lblCodice_);
    layout->addWidget(txtCodice_);
    layout->addStretch();
    // toggled also fires when code sets the box, so loading_ keeps the message away while load()
    // ticks it from the stored option. Unticking shows no message.
    connect(chkBus9_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!loading_ && checked) {
            ShowMessage(vars("strmsg2",
                             "Devi riavviare l'applicazione per rendere effettive le modifiche!"),
                        64);
        }
    });
    return tab;
}

// All fields and buttons of the group are usable only while chkUseSQL_ is ticked. The tick itself
// is not stored: on the next load it is derived from the server name.
QWidget* OptionsWindow::buildSqlServerTab() {
    auto* tab = new QWidget;
    chkUseSQL_ =
        optionsNamed(new QCheckBox(QStringLiteral("&Utilizza un database Sql Server per salvare i "
                                                  "dati necessari per il processo di "
                                                  "sincronizzazione")),
                     "chkUseSQL");
    fmSQL_ = optionsNamed(new QGroupBox, "fmSQL");
    txtServer_ = optionsNamed(new QLineEdit, "txtServer");
    txtUser_ = optionsNamed(new QLineEdit, "txtUser");
    txtPassword_ = optionsNamed(new QLineEdit, "txtPassword");
    txtPassword_->setEchoMode(QLineEdit::Password);
    cboDatabase_ = optionsNamed(new QComboBox, "cboDatabase");
    // An editable box can show and accept a catalog that is not in its list, which is needed when
    // the server does not answer.
    cboDatabase_->setEditable(true);
    cmdDelete_ =
        optionsNamed(new QPushButton(QStringLiteral("&Cancella impostazioni")), "cmdDelete");
    cmdSave_ = optionsNamed(new QPushButton(QStringLiteral("&Salva e chiudi")), "cmdSave");
    cmdImport_ =
        optionsNamed(new QPushButton(QStringLiteral("&Importa i profili essistenti")), "cmdImport");
    auto* form = new QFormLayout(fmSQL_);
    form->addRow(optionsNamed(new QLabel(QStringLiteral("Server")), "lblServerName"), txtServer_);
    form->addRow(optionsNamed(new QLabel(QStringLiteral("Utente")), "lblUser"), txtUser_);
    form->addRow(optionsNamed(new QLabel(QStringLiteral("Password")), "lblPass"), txtPassword_);
    form->addRow(optionsNamed(new QLabel(QStringLiteral("Fonte dati")), "lblDatab"), cboDatabase_);
    txtSharedPath_ = optionsNamed(new QLineEdit, "txtSharedPath");
    txtSharedPath_->setMaxLength(255);
    form->addRow(optionsNamed(new QLabel(QStringLiteral("Cartella condivisa")), "lblSharedPath"),
                 txtSharedPath_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelete_);
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdImport_);
    form->addRow(buttons);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(chkUseSQL_);
    layout->addWidget(fmSQL_);
    layout->addWidget(
        wrappedLabel("lblHelp", QStringLiteral("Velmor utilizza di default un database Access per "
                                               "salvare e fare la comparazione dei dati durante "
                                               "la procedura di sincronizzazione.")));
    layout->addStretch();
    // QComboBox has no signal for receiving the focus, so the dialog watches the box's events in
    // eventFilter.
    cboDatabase_->installEventFilter(this);
    // Unticking erases the stored settings at once, without waiting for the save button. loading_
    // exempts changes made by load(), which must not erase anything.
    connect(chkUseSQL_, &QCheckBox::toggled, this, [this](bool checked) {
        if (!checked && !loading_) {
            clearSqlSettings();
        }
        enableSqlFields(checked);
    });
    connect(cmdDelete_, &QPushButton::clicked, this, [this] {
        clearSqlSettings();
        // Reaches the toggled handler above, which disables the fields and this button.
        chkUseSQL_->setChecked(false);
    });
    connect(cmdSave_, &QPushButton::clicked, this, [this] { saveSqlSettings(); });
    connect(cmdImport_, &QPushButton::clicked, this, [this] { moveSyncsToStore(); });
    return tab;
}

QWidget* OptionsWindow::buildWebTab() {
    auto* tab = new QWidget;
    cboSize_ = optionsNamed(new QComboBox, "cboSize");
    // The box is not editable, so load() can only select one of these entries. The first one
    // becomes current on adding, and a stored size missing from the list leaves 2048 selected.
    cboSize_->addItems({QStringLiteral("2048"), QStringLiteral("1024"), QStringLiteral("512")});
    auto* row = new QHBoxLayout;
    row->addWidget(cboSize_);
    row->addWidget(optionsNamed(new QLabel(QStringLiteral("Kb")), "Label1"));
    row->addStretch();
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(wrappedLabel(
        "lblsize",
        QStringLiteral("Durante la sincronizzazione di cartelle Corvane spacca i file di "
                       "dimensioni troppe grandi in pezzi più piccoli, dopodiché li carica uno "
                       "per uno finché l'intero file viene trasferito sul WEB. Seleziona la "
                       "dimensione del pacchetto che verrà utilizzata dal programma nella "
                       "sincronizzazione delle cartelle contenenti file di dimensioni troppe "
                       "grandi.")));
    layout->addLayout(row);
    layout->addStretch();
    return tab;
}

// Goes through the captions read for the form and looks for the tab or controls that each key
// names. A control without a key keeps its Italian text, and a key without a control has no
// effect.
void OptionsWindow::translateCaptions() {
    const QHash<QString, QString> captions = ReadFormCaptions(QStringLiteral("frmoptions"));
    // findChildren searches all levels, so this one list also holds the controls inside the tabs
    // and the group box. It is complete only because the tabs are built by now.
    const QList<QWidget*> controls = findChildren<QWidget*>();
    for (auto row = captions.cbegin(); row != captions.cend(); ++row) {
        const QString& key = row.key();
        // Tab titles belong to the QTabWidget and are no widgets with names of their own, so their
        // keys are handled apart: sstab11 is position 0, sstab2 position 2 and sstab4 position 4.
        // The other tabs keep the text given in the constructor.
        if (key == QLatin1String("sstab11") || key == QLatin1String("sstab2") ||
            key == QLatin1String("sstab4")) {
            tabs_->setTabText(key == QLatin1String("sstab11")  ? 0
                              : key == QLatin1String("sstab2") ? 2
                                                               : 4,
                              row.value());
            continue;
        }
        // Two keys caption a pair of controls: the save buttons and the path labels.
        const bool pair = key == QLatin1String("cmdsalva") || key == QLatin1String("lblpercorso");
        for (QWidget* control : controls) {
            const QString name = control->objectName().toLower();
            // For the key cmdsalva both cmdSalva and cmdSalva2 match. The suffix is tried for the
            // paired keys only: applied to every key, it would give lblDescr2, the text about the
            // program after the sync, the caption of lblDescr.
            if (name == key || (pair && name == key + QLatin1Char('2'))) {
                SetControlCaption(*control, row.value());
            }
        }
    }
}

// Fills the whole window once, at the end of the constructor: captions first, then the sync lists,
// the program-wide options and the SQL Server settings.
void OptionsWindow::load() {
    // Must stay set until everything is filled in: ticking chkBus9_ would otherwise show the
    // restart message.
    loading_ = true;
    QString caption = TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                      QStringLiteral("kOpzioni"), QStringLiteral("Opzioni"));
    // The text is that of a menu entry, where "&" marks the shortcut letter; a window title would
    // show the character itself.
    setWindowTitle(caption.remove(QLatin1Char('&')));
    translateCaptions();
    // The name shown in a row is also the key by which its date format and programs are loaded and
    // saved, so it cannot be decorated for display without storing the key elsewhere. Both lists
    // get the same names, but only the one on the programs tab gets icons.
    for (const SyncListEntry& sync : ListSyncsForOptions()) {
        // The tree given to the constructor takes ownership of the item, so the pointer need not
        // be kept.
        new QTreeWidgetItem(lvwSpec_, {sync.name});
        auto* item = new QTreeWidgetItem(lvwSpec2_, {sync.name});
        item->setIcon(0, syncIcon(this, sync.webProduct));
    }
    for (QTreeWidget* list : {lvwSpec_, lvwSpec2_}) {
        if (list->topLevelItemCount() > 0) {
            // Making a row current fires currentItemChanged and so fills the fields beside the
            // list. With no syncs nothing is selected and the fields stay empty.
            list->setCurrentItem(list->topLevelItem(0));
        }
    }

    const ProgramOptions options = LoadProgramOptions();
    chkSaveVelmorLogs_->setChecked(options.saveSyncLogs);
    chkViewSQLScheduler_->setChecked(options.viewStatementScheduler);
    chkViewSQLVelmor_->setChecked(options.viewStatementSync);
    chkBus9_->setChecked(options.bus9);
    txtCodice_->setText(options.bus9Ditta);

    loadSqlSettings();
    cboSize_->setCurrentText(options.partSizeKb);
    loading_ = false;
}

void OptionsWindow::showDateFormat(QTreeWidgetItem* item) {
    if (item == nullptr) {
        txtFormat_->clear();
        return;
    }
    // A sync without a stored format shows an empty field, the same as no sync at all.
    txtFormat_->setText(LoadDateFormat(item->text(0)).value_or(QString()));
}

void OptionsWindow::showPrograms(QTreeWidgetItem* item) {
    // With no current sync a default SyncPrograms takes the place of a stored one. Paths typed for
    // the sync left behind are overwritten here unless they were saved before.
    const SyncPrograms programs =
        item == nullptr ? SyncPrograms{} : LoadSyncPrograms(item->text(0));
    txtFormat2_->setText(programs.after);
    txtFormat22_->setText(programs.before);
}

void OptionsWindow::saveDateFormat() {
    QTreeWidgetItem* current = lvwSpec_->currentItem();
    // Without a current sync the row cannot be optionsNamed: only "every sync" can be saved then.
    if (current == nullptr && !chkAll_->isChecked()) {
        return;
    }
    QString error;
    // The name can be empty only when the box for all syncs is ticked, which the test above makes
    // sure of.
    if (!SaveDateFormat(current == nullptr ? QString() : current->text(0), chkAll_->isChecked(),
                        txtFormat_->text(), error)) {
        ShowMessage(error, 16);
        return;
    }
    ShowMessage(vars("strmsg1", "Salvataggio finito con successo!"), 64);
}

void OptionsWindow::saveProgramsOfSync() {
    QTreeWidgetItem* current = lvwSpec2_->currentItem();
    if (current == nullptr) {
        return;
    }
    QString error;
    // The braces are filled by position: first the program after the sync, then the one before it,
    // then the wait flag. Both paths are strings, so the compiler would not notice if they were
    // swapped.
    const bool saved = SaveSyncPrograms(
        current->text(0), {txtFormat2_->text(), txtFormat22_->text(), chkAttesa_->isChecked()},
        error);
    if (!saved) {
        ShowMessage(error, 16);
    }
    ShowMessage(
        saved ? QStringLiteral("Salvataggio riuscito!") : QStringLiteral("Salvataggio falito!"),
        64);
}

void OptionsWindow::browse(QLineEdit* box) {
    const QString chosen = QFileDialog::getOpenFileName(this);
    // A cancelled file dialog returns an empty string; the path already in the box is kept then.
    if (!chosen.isEmpty()) {
        box->setText(chosen);
    }
}

void OptionsWindow::storeOnClose() {
    if (stored_) {
        return;
    }
    // Set before the attempt, so a store that fails is reported once and not tried again by a
    // later call.
    stored_ = true;
    // Every option is taken from its widget, so one that was not touched is written back as load()
    // showed it.
    ProgramOptions options;
    options.viewStatementSync = chkViewSQLVelmor_->isChecked();
    options.viewStatementScheduler = chkViewSQLScheduler_->isChecked();
    options.saveSyncLogs = chkSaveVelmorLogs_->isChecked();
    options.bus9 = chkBus9_->isChecked();
    options.bus9Ditta = txtCodice_->text();
    options.partSizeKb = cboSize_->currentText();
    QString error;
    if (!StoreProgramOptions(options, error)) {
        ShowMessage(QStringLiteral(" - Form_QueryUnload -") + error, 16);
    }
}

// The fields and buttons lie inside fmSQL_. Listing the group box too greys out its labels, which
// have no members of their own to name here.
void OptionsWindow::enableSqlFields(bool enabled) {
    for (QWidget* field : std::initializer_list<QWidget*>{txtServer_, txtUser_, txtPassword_,
                                                          cboDatabase_, txtSharedPath_, cmdDelete_,
                                                          cmdSave_, fmSQL_, cmdImport_}) {
        field->setEnabled(enabled);
    }
}

void OptionsWindow::loadSqlSettings() {
    QString error;
    const std::optional<SqlStoreSettings> stored = LoadSqlStoreSettings(error);
    // The error and the settings are judged apart: after a message the window still opens, and
    // without settings the fields simply stay empty.
    if (!error.isEmpty()) {
        ShowMessage(QStringLiteral("LoadSQLSettings - ") + error, 16);
    }
    if (stored) {
        txtServer_->setText(stored->server);
        txtUser_->setText(stored->user);
        txtPassword_->setText(stored->password);
        txtSharedPath_->setText(stored->sharedFolder);
        // The server, user and password must be in their fields first, because listServerDatabases
        // reads them from there. Its result is not needed: it reports a failure itself, and the
        // loading goes on.
        listServerDatabases(false);
        // The stored catalog stays shown when the server cannot be reached now, so that a
        // later save does not ask for it again.
        cboDatabase_->setEditText(stored->catalog);
    }
    // A server name is what counts as using SQL Server: with an empty one the box is left
    // unticked.
    chkUseSQL_->setChecked(!txtServer_->text().isEmpty());
    // Needed besides the toggled handler, which runs only when the tick changes: a box that was
    // and stays unticked would leave the fields enabled.
    enableSqlFields(chkUseSQL_->isChecked());
}

// Asks the server for its databases with the login now in the fields. With keepList the present
// entries stay and the new ones are added behind them; without it the list starts empty. False
// after the message when the server gives no list.
bool OptionsWindow::listServerDatabases(bool keepList) {
    if (!keepList) {
        cboDatabase_->clear();
    }
    QString error;
    // Only the login is passed on; the last two values stay empty, since the list is there to
    // choose a catalog from.
    const std::optional<QStringList> names = ListServerDatabases(
        {txtServer_->text(), txtUser_->text(), txtPassword_->text(), {}, {}}, error);
    if (!names) {
        ShowMessage(QStringLiteral("I cannot connect to the server!"), 16);
        return false;
    }
    // Adding entries to an empty combo box makes the first one current and writes it into the edit
    // field. The text is therefore put aside and restored, or a database nobody chose would appear
    // there.
    const QString chosen = cboDatabase_->currentText();
    cboDatabase_->addItems(*names);
    cboDatabase_->setEditText(chosen);
    return true;
}

// Erases the stored settings and empties the fields, the latter even when the erasing fails and
// its message is shown. It leaves chkUseSQL_ alone, because the handler of that box calls it;
// other callers untick the box themselves.
void OptionsWindow::clearSqlSettings() {
    QString error;
    if (!ClearSqlStoreSettings(error)) {
        ShowMessage(error, 16);
    }
    cboDatabase_->clear();
    cboDatabase_->clearEditText();
    for (QLineEdit* box : {txtServer_, txtUser_, txtPassword_, txtSharedPath_}) {
        box->clear();
    }
}

// Saves the fields and returns the outcome, from which each caller draws its own conclusion:
// saveSqlSettings whether to close, moveSyncsToStore whether to go on.
SqlStoreSave OptionsWindow::storeSqlSettings() {
    QStringList listed;
    const SqlStoreSave outcome =
        SaveSqlStoreSettings({txtServer_->text(), txtUser_->text(), txtPassword_->text(),
                              cboDatabase_->currentText(), txtSharedPath_->text()},
                             listed);
    // The window is brought into line with this outcome: empty fields and an unticked box, which
    // also disables the group.
    if (outcome == SqlStoreSave::Cleared) {
        clearSqlSettings();
        chkUseSQL_->setChecked(false);
    }
    // Keeps the edit text over addItems for the same reason as in listServerDatabases; the save
    // hands back its names in `listed`, which may be empty.
    const QString chosen = cboDatabase_->currentText();
    cboDatabase_->addItems(listed);
    cboDatabase_->setEditText(chosen);
    return outcome;
}

void OptionsWindow::saveSqlSettings() {
    // When the outcome does not close the window, the fields stay on screen and can be corrected
    // for another attempt.
    if (SaveClosesWindow(storeSqlSettings())) {
        accept();
    }
}

void OptionsWindow::moveSyncsToStore() {
    const QString folder = txtSharedPath_->text();
    // Only settings that reached the server and took bulk loads lead to the move; the
    // window stays open either way.
    if (storeSqlSettings() != SqlStoreSave::Stored) {
        return;
    }
    StoreMoveWindow move(this);
    // The folder has to be set before exec(), which returns only when the move window is closed.
    move.strFolderDestination() = folder;
    move.exec();
}

bool OptionsWindow::eventFilter(QObject* watched, QEvent* event) {
    // The list of databases is asked of the server each time it is entered.
    if (watched == cboDatabase_ && event->type() == QEvent::FocusIn && !loading_) {
        listServerDatabases(false);
    }
    // The event is passed on and not swallowed, so the combo box still receives its focus as
    // usual.
    return QDialog::eventFilter(watched, event);
}

// accept() and reject() both end here, and the close box goes through reject(), so this single
// override sees each of them. Storing comes before the base call, which hides the window, so an
// error message still appears in front of it.
void OptionsWindow::done(int result) {
    // Every way out stores the program-wide options, Cancel and the close box included.
    storeOnClose();
    QDialog::done(result);
}

// The inner block ends the window's life before the last call. By then done() has stored the
// options, the packet size among them, so ReadTransferBlockSize runs after that change and not
// before it.
void OpenOptionsWindow() {
    {
        OptionsWindow window;
        window.exec();
    }
    ReadTransferBlockSize();
}
