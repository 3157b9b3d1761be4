/*
 * Sets up the window that ties one sync record to one web table, fills its captions and state, and
 * closes it by saving, cancelling or deleting. The constructor builds the pages and buttons,
 * writes the captions, loads the record and its data source, and then shows or hides controls by
 * what it found. The flags opened_, saved_ and removed_ decide what closing does: a new sync left
 * unsaved is removed again, while an opened one stays. Both that path and the delete button go
 * through removeSync(), which takes the sync out of the model first and then deletes its remaining
 * rows. Captions come in two layers, Italian defaults first and stored translations over them.
 */
#include "corvane/zkeditor/zk_database_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <map>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/form_captions.h"
#include "corvane/editors/sync_reset_command.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/deleted_sync_tasks.h"
#include "corvane/web/web_databases.h"
#include "corvane/zkeditor/table_columns.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "corvane/zkeditor/zk_database_wizard_parts.h"

using namespace zk_wizard;

// The order of the steps matters. Controls must exist before translateCaptions() writes to them,
// the captions and list items must be there before a saved sync is laid over them, and the record
// must be loaded before the labels, sources and series that read it.
frmZKDatabase::frmZKDatabase(const QString& syncName, bool opened, QWidget* parent, ZkWizardWeb web)
    : QDialog(parent), syncName_(syncName), opened_(opened), web_(std::move(web)) {
    setObjectName(QStringLiteral("frmZKDatabase"));
    // An empty function means the real site. Filling both in here lets later code call them
    // without testing, while a caller that passed its own keeps them.
    if (!web_.structure) {
        web_.structure = LoadWebTableStructure;
    }
    if (!web_.series) {
        web_.series = LoadContactSeries;
    }
    auto* layout = new QVBoxLayout(this);
    pages = Named<QStackedWidget>(this, "pages");
    auto* sourcePage = new QWidget(pages);
    auto* mappingPage = new QWidget(pages);
    buildSourcePage(sourcePage);
    buildMappingPage(mappingPage);
    pages->addWidget(sourcePage);
    pages->addWidget(mappingPage);
    layout->addWidget(pages);
    auto* buttons = new QHBoxLayout;
    cmdElimina = Named<QPushButton>(this, "cmdElimina");
    cmdBack = Named<QPushButton>(this, "cmdBack");
    cmdAnnulla = Named<QPushButton>(this, "cmdAnnulla");
    cmdAvanti = Named<QPushButton>(this, "cmdAvanti");
    // Enter goes on to the next page or finishes, wherever the operator is: otherwise the
    // dialog picks the first button it holds, one of the source page's, and on the mapping
    // page Enter does nothing at all.
    cmdAvanti->setDefault(true);
    buttons->addWidget(cmdElimina);
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdAnnulla);
    buttons->addWidget(cmdAvanti);
    layout->addLayout(buttons);
    resize(1000, 560);
    // One button serves both pages, so the page showing at the moment of the click decides between
    // next() and finish().
    connect(cmdAvanti, &QPushButton::clicked, this, [this] {
        if (pages->currentIndex() == 0) {
            next();
        } else {
            finish();
        }
    });
    connect(cmdBack, &QPushButton::clicked, this, [this] { back(); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { cancel(); });
    connect(cmdElimina, &QPushButton::clicked, this, [this] {
        // The sync's tasks go with it: read now, while they are there to be told.
        const DeletedSyncTasks tasks = DeletedSyncTasksOf({syncName_});
        // The tests run left to right: nothing is deleted without a Yes, and the tasks are
        // reported as gone only once deleteSync() has returned true. A refused or failed deletion
        // leaves the window open without that report.
        if (AskYesNo(WithDeletedTasksQuestion(
                         Text("frmspecifica", "stesto3", "Eliminare la sync '%1'?").arg(syncName_),
                         tasks),
                     kQuestionNoByDefault) &&
            deleteSync()) {
            TellDeletedSyncTasks(tasks);
        }
    });
    // Has to come before anything below that reads or restores the type and the priority, because
    // this call also puts the items into those two lists.
    translateCaptions();
    // Created outside the try block, so sync_ is never null afterwards. If loading throws, the
    // operator sees the reason and the constructor carries on with whatever had been read up to
    // then.
    sync_ = std::make_unique<Specifica>();
    try {
        sync_->setID_Specifica(syncName_);
        contacts_ = IsContactsTable(*sync_);
        persons_ = sync_->TipoSerie().compare(QLatin1String("P"), Qt::CaseInsensitive) == 0;
        FonteDati source;
        source.setID_Fonte(sync_->NomeFonte());
        connection_ = source.StringaConnessione();
        // Both copies start equal. finish() compares them to learn whether the provider was moved,
        // and writes the stored one back if the tables cannot be built over the new one.
        storedConnection_ = connection_;
        user_ = source.Utente();
        password_ = source.Password();
        // The source's own marks, if any; loadSources completes them from its driver.
        quoting_.left = source.dLeft();
        quoting_.right = source.dRight();
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
    showSyncLabels();
    // The sync other syncs are built on goes only after them, as from the main window.
    cmdElimina->setHidden(isBaseOfOtherSyncs());
    // Needs the connection, user, password and quoting marks read above, so it cannot move ahead
    // of the try block.
    loadSources();
    if (contacts_) {
        QString error;
        const auto series = web_.series(sync_->SyncDatabase(), persons_, &error);
        if (series) {
            // The list is filled in the order of series_, so an index in cboSeries is also an
            // index in series_; finish() relies on this to look up the picked series' key columns.
            // Sorting or filtering one without the other would break that.
            series_ = *series;
            for (const ContactSeries& s : series_) {
                cboSeries->addItem(s.code);
            }
            // A combo box selects its first item as soon as it gets one. Clearing the selection
            // keeps the first series from passing as the operator's choice; finish() reads a
            // negative index as nothing picked.
            cboSeries->setCurrentIndex(-1);
        } else if (!error.isEmpty()) {
            // No list and no error text passes in silence: the series box just stays empty.
            ShowMessage(error, 16);
        }
    }
    // The series is chosen once, when a contacts sync is created. An opened one shows only
    // lblSerie, to which its series code is added further down.
    optExistingSeries->setVisible(contacts_ && !opened_);
    optNewSerie->setVisible(contacts_ && !opened_);
    cboSeries->setVisible(contacts_ && !opened_);
    txtSerie->setVisible(contacts_ && !opened_);
    lblSerie->setVisible(contacts_);
    cmdInfo->setVisible(contacts_ && !opened_);
    lblBlue->setVisible(contacts_);
    lblBlue2->setVisible(contacts_);
    // A saved sync keeps its pairs: the refresh takes the place of the automatic pairing.
    cmdAutoMapppig->setVisible(!opened_);
    chkUsers->setChecked(sync_->GeneralFlag() >= 1);
    ResetFacts reset;
    reset.opened = opened_;
    reset.name = syncName_;
    reset.alias = sync_->AliasSync();
    reset.parent = sync_->Id_OggettoParent();
    reset.namedAsWebTable = opened_ && IsNamedAsWebTable(syncName_);
    cmdReSync->setVisible(OffersReset(reset));
    // Being shown and being enabled are separate questions: the reset facts decide whether the
    // button appears, and an installed reset command decides whether it can be pressed.
    cmdReSync->setEnabled(static_cast<bool>(InstalledSyncResetCommand()));
    if (opened_) {
        // Appends to the caption, so it works only after translateCaptions() has set it; a later
        // call to that method would wipe the code out again.
        lblSerie->setText(lblSerie->text() + QLatin1Char(' ') + sync_->ContactsSerie());
        // A sync reading the local copy takes its own path; for the others the saved choices must
        // be back in the controls before the source's design is checked.
        if (sync_->SoloR() >= 1) {
            showLocalCopy();
        } else {
            restoreSaved();
            checkSourceDesign();
        }
    }
    optNewSerie->setChecked(true);
    seriesModeChanged();
    // Called directly so that the controls match the selected type even if its index never changed
    // since the list was filled, as with a new sync that stays at 0.
    typeChanged(cboType->currentIndex());
    applySharedTableRules();
    back();
}

// Defined here rather than in the header because the header only forward-declares Specifica, and
// the unique_ptr needs the complete type to destroy it.
frmZKDatabase::~frmZKDatabase() = default;

void frmZKDatabase::showSyncLabels() {
    // A sync of the contacts table says which of its two halves it serves. The name is
    // compared exactly: the table the site creates is spelled in lower case.
    QString kind;
    if (syncName_ == QLatin1String("zk_contacts") ||
        sync_->AliasSync() == QLatin1String("zk_contacts")) {
        if (sync_->TipoSerie() == QLatin1String("C")) {
            kind = Text("frmzkdatabase", "strmsg23", "aziende");
        } else if (sync_->TipoSerie() == QLatin1String("P")) {
            kind = Text("frmzkdatabase", "strmsg24", "persone di contatto");
        }
    }
    // For zk_contacts with series type C and the Italian defaults this gives "Sync: zk_contacts (
    // aziende )"; without a kind the text ends after the name.
    lblSync->setText(
        QStringLiteral("Sync: ") + syncName_ +
        (kind.isEmpty() ? QString() : QStringLiteral(" ( ") + kind + QStringLiteral(" )")));
    lblLocalDatabase->setText(sync_->NomeFonte());
    lblWebDatabase->setText(GetWebDatabaseName(static_cast<short>(sync_->SyncDatabase())));
    lblWebTable->setText(ZkWebTable(*sync_));
}

// Works from the record's alias, so the record must be loaded. The second test comes last on
// purpose: for the contacts table it overrides what the first one decided. With no alias and
// another name, the list keeps the state it had.
void frmZKDatabase::applySharedTableRules() {
    // A sync that shares its web table with another sync of the same web database keeps the
    // type that table was given; the contacts table's series syncs choose theirs.
    const QString alias = sync_->AliasSync();
    if (!alias.isEmpty()) {
        cboType->setEnabled(SyncDatabasesDiffer(alias, syncName_));
    }
    if (syncName_ == QLatin1String("zk_contacts") || alias == QLatin1String("zk_contacts")) {
        cboType->setEnabled(true);
    }
}

// finish() sets saved_ before it calls this, so from here on the sync counts as kept. An opened
// sync closes without a message.
void frmZKDatabase::closeSaved() {
    if (opened_) {
        accept();
        return;
    }
    // A new sync can be run at once: tree and menus show it before the operator is told where.
    RefreshConfiguration();
    accept();
    QString menu = TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                   QStringLiteral("kZK"), QStringLiteral("Sync &ZK"));
    // The ampersand marks the menu's shortcut key and would show up as a plain character in the
    // message: "Sync &ZK" becomes "Sync ZK".
    menu.remove(QLatin1Char('&'));
    ShowMessage(Text("frmzkdatabase", "strmsg13",
                     "Sync creata con successo! Puoi sincronizzarla dal menu '") +
                    menu + QStringLiteral("'!"),
                64);
}

void frmZKDatabase::saveUsersFlag() {
    // isHidden() is true only when the box itself was hidden. isVisible() would also be false
    // while the box merely sits on a page that is not showing, and finish() runs from the second
    // page.
    if (chkUsers->isHidden()) {
        return;
    }
    try {
        sync_->setNecessitaSalvataggio(true);
        sync_->setGeneralFlag(chkUsers->isChecked() ? 1 : 0);
        sync_->Salva();
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
}

// Meant to run once per window: it appends the items of the type and priority lists, so a second
// call would double them.
void frmZKDatabase::translateCaptions() {
    // The window as designed, in Italian; the rows of the session's language then replace
    // what they name.
    setWindowTitle(QStringLiteral("ZK Sync"));
    // Finds labels that have no member of their own by object name. The names must match those
    // given when the pages were built, since a missing one yields a null pointer that the setters
    // below use unchecked.
    const auto label = [this](const char* name) {
        return findChild<QLabel*>(QString::fromLatin1(name));
    };
    // Each helper returns a function that holds the control's pointer as it is now, so the
    // controls must already be created when the table below is built.
    const auto setText = [](auto* control) {
        return [control](const QString& text) { control->setText(text); };
    };
    const auto setLabels = [label](const char* first, const char* second) {
        return [first, second, label](const QString& text) {
            label(first)->setText(text);
            label(second)->setText(text);
        };
    };
    const auto setItem = [](QComboBox* list, int index) {
        return [list, index](const QString& text) { list->setItemText(index, text); };
    };
    // The position in this list is the sync type that finish() stores, 0 to 4. Reordering the
    // texts would change the meaning of syncs already saved.
    const char* types[] = {"Pubblica i dati (non sincronizzare mai indietro sul server)",
                           "Sincronizzare manualmente indietro sul server",
                           "Sincronizzare automaticamente indietro sul server",
                           "Solo prelievo di dati da Web (manualmente)",
                           "Solo prelievo di dati da Web (automaticamente)"};
    for (const char* italian : types) {
        cboType->addItem(QString::fromUtf8(italian));
    }
    // The index is stored as the priority, so these two must keep their order as well.
    cboPriorita->addItems({QStringLiteral("Locale"), QStringLiteral("Remota")});
    // A null italian means the default is already in place, as with the list items and the window
    // title; only a stored row then changes it.
    struct Designed {
        const char* form;
        const char* key;
        std::function<void(const QString&)> apply;
        const char* italian;
    };
    // Object keys for list items count from 1 while the items count from 0, so "cbotype1" sets
    // item 0 and "cbotype5" item 4.
    const Designed designed[] = {
        {"frmspecifica", "cmdback", setText(cmdBack), "&Indietro"},
        {"frmspecifica", "cmdannulla", setText(cmdAnnulla), "&Annulla"},
        {"frmspecifica", "cmdavanti", setText(cmdAvanti), "A&vanti"},
        {"frmspecifica", "cbopriorita1", setItem(cboPriorita, 0), nullptr},
        {"frmspecifica", "cbopriorita2", setItem(cboPriorita, 1), nullptr},
        {"frmspecifica", "cbotype1", setItem(cboType, 0), nullptr},
        {"frmspecifica", "cbotype2", setItem(cboType, 1), nullptr},
        {"frmspecifica", "cbotype3", setItem(cboType, 2), nullptr},
        {"frmspecifica", "cbotype4", setItem(cboType, 3), nullptr},
        {"frmspecifica", "cbotype5", setItem(cboType, 4), nullptr},
        {"frmspecifica", "lblwebdata", setText(label("lblWebD")), "Database WEB:"},
        {"frmspecifica", "lblkind", setText(lblKind), "Tipo di sincronizzazione:"},
        {"frmspecifica", "lblwebtable", setText(label("Label5")), "Tabella WEB"},
        {"frmspecifica", "cmdcheckq", setText(cmdCheckQuery), "&Controlla query"},
        {"frmspecifica", "lbl(6)", setText(lblPriority), "Priorità dati in sincronizzazione"},
        {"frmspecifica", "lbldestination", setLabels("lblDestination", "lblDestination0"),
         "DESTINAZIONE"},
        {"frmspecifica", "lblsource", setLabels("lblSource", "lblSource0"), "SORGENTE"},
        {"frmspecifica", "lbllocdatabase", setText(label("lblLocD")), "Database locale"},
        {"frmspecifica", "lblslocdatab", setText(label("lblSLocDatab")), "Il  database sorgente"},
        {"frmspecifica", "lbldlocdatab", setText(label("lblDLocDatab")),
         "Il database di destinazione"},
        {"frmspecifica", "lblpsync", setText(label("lblPSync")), "Sincronizza"},
        {"frmspecifica", "chkusers", setText(chkUsers),
         "Sincronizza solo gli utenti che hanno creato almeno un ordine"},
        {"frmzkdatabase", "frmzkdatabase", [this](const QString& text) { setWindowTitle(text); },
         nullptr},
        {"frmzkdatabase", "optonetable", setText(optOneTable), "&Seleziona una tabella"},
        {"frmzkdatabase", "optquerry", setText(optQuerry), "&Utilizza query"},
        {"frmzkdatabase", "cmdhelp", setText(cmdHelp), "&Info su query"},
        {"frmzkdatabase", "lblloccol", setText(lblLocCol),
         "Struttura della tabella (query) locale"},
        {"frmzkdatabase", "lblwebcol", setText(lblWebCol), "Struttura della tabella Web"},
        {"frmzkdatabase", "lblexpl2", setText(lblExpl2),
         "Per ogni campo della tabella Web da sincronizzare, scegli l'apposito campo della "
         "tabella (query) sorgente."},
        {"frmzkdatabase", "lblred", setText(lblRed), "Campi obbligatori"},
        {"frmzkdatabase", "lblblue", setText(lblBlue),
         "Campi di collegamento tra le aziende e le persone di contatto"},
        {"frmzkdatabase", "optexistingseries", setText(optExistingSeries),
         "Usa una serie essistente"},
        {"frmzkdatabase", "optnewserie", setText(optNewSerie), "Usa una nuova serie"},
        {"frmzkdatabase", "lblserie", setText(lblSerie), "La serie sincronizzata è:"},
        {"frmzkdatabase", "cmdinfo", setText(cmdInfo), "Informazioni su serie"},
        {"frmzkdatabase", "chkinfor", setText(chkInfoR),
         "Porta i dati dal Web nel database Corvane!"},
        {"frmzkdatabase", "cmdsolo", setText(cmdSolo), "Valori predefiniti"},
        {"frmzkdatabase", "cmdresync", setText(cmdReSync), "&Reset e nuova esecuzione sync"},
        {"frmzkdatabase", "cmdresync1",
         [this](const QString& text) { cmdReSync->setToolTip(text); },
         "Esegue un reset dello stato di sincronizzazione ed esegue una sync (come prima "
         "esecuzione)"},
        {"frmnuovaspecifica", "lblstepszk", setText(label("lblSteps")),
         "Step da seguire per la sincronizzazione di una tabella da un server database ed una "
         "tabella Web già esistente :"},
        {"frmnuovaspecifica", "lblstep1zk", setText(label("lblStep1")), "Scegli la tabella Web"},
        {"frmnuovaspecifica", "lblstep2zk", setText(label("lblStep2")),
         "Seleziona la sorgente (connessione database oppure file testo)"},
        {"frmnuovaspecifica", "lblstep3", setText(label("lblStep3")),
         "Seleziona la tabella ed i campi della tabella"},
        {"frmnuovaspecifica", "lblstep3zk", setText(label("lblStep4")),
         "Per ogni colonna della tabella Web seleziona la colonna corrispondente dalla tabella "
         "sorgente (file testo)"},
    };
    // Groups the targets by form, because the stored rows are read one form at a time. A form's
    // entry is created by the first row that names it.
    std::map<QString, CaptionTargets> passes;
    for (const Designed& d : designed) {
        if (d.italian != nullptr) {
            d.apply(QString::fromUtf8(d.italian));
        }
        CaptionTargets& targets = passes[QString::fromLatin1(d.form)];
        // The fourth step may have no text at all.
        if (qstrcmp(d.key, "lblstep3zk") == 0) {
            targets.addNullable(QString::fromLatin1(d.key), d.apply);
        } else {
            targets.add(QString::fromLatin1(d.key), d.apply);
        }
    }
    // The sync editor's and the new-sync wizard's rows are taken as stored, letter case
    // included; this window's own keys are compared in lower case. A row that stops a pass
    // stops the rest as well: what is not applied keeps its design.
    for (const char* form : {"frmspecifica", "frmzkdatabase", "frmnuovaspecifica"}) {
        const QString key = QString::fromLatin1(form);
        auto rows = ReadCaptionRows(key, CaptionOrder::ByObjectKey);
        if (!rows) {
            break;
        }
        if (key == QLatin1String("frmzkdatabase")) {
            for (CaptionRow& row : *rows) {
                // The keys in the table above are in lower case, so a stored "optOneTable" is
                // found only once it reads "optonetable".
                row.objName = row.objName.toLower();
            }
        }
        if (!passes[key].apply(*rows)) {
            break;
        }
    }
    // These captions are looked up one by one, each with its own default, so they are set even
    // when the loop above stopped early.
    cmdElimina->setText(Caption("frmzkdatabase", "cmdelimina", "&Elimina"));
    cmdAutoMapppig->setText(Caption("frmzkdatabase", "cmdautomapppig", "Trova automaticamente"));
    cmdAggiorna->setText(TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                         QStringLiteral("kAggiorna"), QStringLiteral("&Aggiorna")));
    cmdInfoR->setText(Caption("frmzkdatabase", "cmdinfor", "Info"));
    const QStringList fieldHeaders{Text("frmzkdatabase", "strfieldname", "Nome campo"),
                                   Text("frmzkdatabase", "strfieldtype", "Tipo campo"),
                                   Text("frmzkdatabase", "strfieldsize", "Dimensione campo")};
    TDBW->setHorizontalHeaderLabels(fieldHeaders);
    TDBL->setHorizontalHeaderLabels(fieldHeaders);
    TDBRel->setHorizontalHeaderLabels(
        {Text("frmzkdatabase", "strcol", "Colonne") + QLatin1Char(' ') + syncName_,
         Text("frmzkdatabase", "strcol2", "Colonne corrispondenti"),
         Text("frmzkdatabase", "strcol3", "Chiave primaria")});
    cboType->setCurrentIndex(0);
    cboPriorita->setCurrentIndex(0);
}

// Goes through reject() so that the button, Escape and the close box share one cleanup.
void frmZKDatabase::cancel() {
    reject();
}

void frmZKDatabase::reject() {
    // However the window is left unsaved (Cancel, Escape, its close box), a sync made for
    // this run goes again; an opened one stays as it was.
    DeletedSyncTasks tasks;
    // The order of the tests carries the logic. The flags rule out syncs that must stay or were
    // already handled, MayDropUnsavedSync() can still refuse and is handed tasks before the
    // removal, and the tasks are told only if the removal worked. Whatever the outcome, the window
    // closes.
    if (!opened_ && !saved_ && !removed_ && MayDropUnsavedSync(syncName_, tasks) && removeSync()) {
        TellDeletedSyncTasks(tasks);
    }
    QDialog::reject();
}

bool frmZKDatabase::isBaseOfOtherSyncs() const {
    // A base sync carries its own name as alias, compared without regard to case. The empty test
    // is needed because a record with neither name nor alias would otherwise compare equal and
    // count as a base.
    return !sync_->ID_Specifica().isEmpty() &&
           sync_->AliasSync().compare(sync_->ID_Specifica(), Qt::CaseInsensitive) == 0;
}

bool frmZKDatabase::deleteSync() {
    // Its button is hidden for such a sync; this keeps any other way to it shut as well.
    if (isBaseOfOtherSyncs() || !removeSync()) {
        return false;
    }
    // Calls the base class directly, as the sync is already gone and the override's cleanup has
    // nothing left to do. The dialog ends as rejected, not as saved.
    QDialog::reject();
    return true;
}

bool frmZKDatabase::removeSync() {
    // Set before the work starts, so that closing the window after a failed attempt does not start
    // a second removal through reject().
    removed_ = true;
    try {
        // The model is reached from the sync's name to its data source, and from there to the
        // group holding that source. Without a loaded model, or with a sync no source knows, this
        // step is skipped and the rows below are still deleted.
        if (gobjGruppi) {
            FontiDati all;
            all.Init(nullptr);
            const QString source = all.IdentificaFonte(syncName_);
            if (!source.isEmpty()) {
                const QString group = gobjGruppi->IdentificaGruppo(source);
                gobjGruppi->Item(group).FontiDati().Item(source).Specifiche().Elimina(syncName_);
            }
        }
    } catch (const std::exception& error) {
        // The error is shown and the removal continues, so a failure in the model does not keep
        // the alias and the sync's other rows from being handled.
        ShowMessage(ErrorBoxText(error), 16);
    }
    // The sync whose web table this one fed is no longer built on by it: once the last such
    // sync is gone, that one may go too.
    if (!sync_->AliasSync().trimmed().isEmpty()) {
        ClearAliasReference(sync_->AliasSync());
    }
    QString error;
    // On failure deleteSync() keeps the window open, while reject() closes it without reporting
    // the tasks as deleted. The configuration is not refreshed in that case.
    if (!DeleteZkSyncRows(syncName_, &error)) {
        ShowMessage(error, 16);
        return false;
    }
    RefreshConfiguration();
    return true;
}
