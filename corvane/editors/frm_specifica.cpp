/*
 * Builds and drives the editor of one sync: a general page for name, source, query and kind, a key
 * page and a data page. setSpecifica finds the sync's source and group in the configuration model,
 * tries the connection and copies the sync into the controls; objSpecifica_ then points at the
 * sync being edited. showPage chooses the visible page, and AggiornaComandi recomputes the buttons
 * from the fields and that sync, so it has to follow whatever changes either of them.
 */
#include "corvane/editors/frm_specifica.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/form_captions.h"
#include "corvane/editors/sync_editor_texts.h"
#include "corvane/editors/sync_reset_command.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/web/web_databases.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"

namespace {

const QString kSpecificaForm = QStringLiteral("frmspecifica");

// Names a widget and returns it with its own type, so it can be used inside the constructor's
// initialiser list. The object names matter beyond display: applyCaptions finds labels by them.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// Creates the member controls first, then the pages, then the captions and the starting state, and
// connects the signals last, so that none of this setup runs a handler. The controls start as
// children of the window and are moved under their page when the layouts take them.
frmSpecifica::frmSpecifica(QWidget* parent)
    : QDialog(parent),
      mstMain_(Named(new QTabWidget(this), "mstMain")),
      txtSpecifica_(Named(new QLineEdit(this), "txtSpecifica")),
      txtRighe_(Named(new QLineEdit(this), "txtRighe")),
      cboFonteDati_(Named(new QComboBox(this), "cboFonteDati")),
      cboTabelle_(Named(new QComboBox(this), "cboTabelle")),
      cmdSelezionaCampi_(Named(new QPushButton(this), "cmdSelezionaCampi")),
      cmdVerifica_(Named(new QPushButton(this), "cmdVerifica")),
      txtSql_(Named(new QPlainTextEdit(this), "txtSql")),
      cmdCheckQ_(Named(new QPushButton(this), "cmdCheckQ")),
      lblDataS_(Named(new QLabel(this), "lblDataS")),
      lblTable_(Named(new QLabel(this), "lblTable")),
      lblWebData_(Named(new QLabel(this), "lblWebData")),
      cboType_(Named(new QComboBox(this), "cboType")),
      cboPriorita_(Named(new QComboBox(this), "cboPriorita")),
      lblExplain_(Named(new QLabel(this), "lblExplain")),
      cmdReSync_(Named(new QPushButton(this), "cmdReSync")),
      griDati_(Named(new QTableView(this), "griDati")),
      rstDati_(new QStandardItemModel(this)),
      txtNumeroRecord_(Named(new QLineEdit(this), "txtNumeroRecord")),
      eleCampi_(Named(new QTreeWidget(this), "eleCampi")),
      chkPrimario_(Named(new QCheckBox(this), "chkPrimario")),
      chkUnivoco_(Named(new QCheckBox(this), "chkUnivoco")),
      cmdKeySalva_(Named(new QPushButton(this), "cmdKeySalva")),
      cmdBack_(Named(new QPushButton(this), "cmdBack")),
      cmdAnnulla_(Named(new QPushButton(this), "cmdAnnulla")),
      cmdElimina_(Named(new QPushButton(this), "cmdElimina")),
      cmdAvanti_(Named(new QPushButton(this), "cmdAvanti")),
      cmdOk_(Named(new QPushButton(this), "cmdOk")) {
    setObjectName(QStringLiteral("frmSpecifica"));
    setModal(true);
    setWindowTitle(FormCaption(kSpecificaForm, kSpecificaForm, QStringLiteral("Specifica")));

    auto* steps = new QVBoxLayout;
    steps->addWidget(Named(new QLabel(this), "lblSteps"));
    const char* stepNames[] = {"lblStep1", "lblStep2", "lblStep3", "lblStep4"};
    for (int i = 0; i < 4; ++i) {
        lblStep_[i] = Named(new QLabel(this), stepNames[i]);
        steps->addWidget(lblStep_[i]);
    }
    // The order of these three calls fixes the tab positions 0, 1 and 2, which applyCaptions uses
    // for the tab texts and showPage for its Page values.
    buildGeneralPage();
    buildDataPage();
    buildKeyPage();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdBack_);
    buttons->addWidget(cmdAnnulla_);
    buttons->addStretch();
    buttons->addWidget(cmdElimina_);
    buttons->addWidget(cmdAvanti_);
    buttons->addWidget(cmdOk_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(steps);
    layout->addWidget(mstMain_, 1);
    layout->addLayout(buttons);
    resize(760, 620);

    cmdOk_->setDefault(true);
    cmdBack_->hide();
    cmdOk_->hide();
    cmdElimina_->setEnabled(false);
    // Needs the pages to exist, since it looks up their labels by name, and must come before the
    // index below is set, since it clears and refills the lists.
    applyCaptions();
    // A new sync starts as publish only; the reset belongs to existing syncs.
    cboType_->setCurrentIndex(0);
    cmdReSync_->hide();
    showPage(kGeneral);
    showExplanation();

    connect(txtSpecifica_, &QLineEdit::textChanged, this, [this] { AggiornaComandi(); });
    connect(txtRighe_, &QLineEdit::textChanged, this, [this] { AggiornaComandi(); });
    connect(txtSql_, &QPlainTextEdit::textChanged, this, [this] {
        if (objSpecifica_ != nullptr) {
            objSpecifica_->setStringaSql(txtSql_->toPlainText());
        }
        AggiornaComandi();
    });
    // QComboBox::activated comes only from the operator's choice, not from setCurrentIndex, so
    // code that positions the list must set intTipoSync_ itself, as setSpecifica does.
    connect(cboType_, &QComboBox::activated, this, [this](int position) {
        intTipoSync_ = position;
        showExplanation();
    });
    connect(cboPriorita_, &QComboBox::activated, this, [this] { showExplanation(); });
    connect(cboTabelle_, &QComboBox::activated, this, [this] { writeTableQuery(); });
    connect(cmdSelezionaCampi_, &QPushButton::clicked, this, [this] { chooseFields(); });
    connect(cmdVerifica_, &QPushButton::clicked, this, [this] { verify(); });
    connect(cmdCheckQ_, &QPushButton::clicked, this, [this] { checkQuery(); });
    connect(cmdAvanti_, &QPushButton::clicked, this, [this] { next(); });
    connect(cmdBack_, &QPushButton::clicked, this, [this] { back(); });
    connect(cmdOk_, &QPushButton::clicked, this, [this] { finish(); });
    connect(cmdElimina_, &QPushButton::clicked, this, [this] { deleteSync(); });
    connect(cmdAnnulla_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(cmdKeySalva_, &QPushButton::clicked, this, [this] { saveKey(); });
    connect(cmdReSync_, &QPushButton::clicked, this, [this] { resetSync(); });
}

frmSpecifica::~frmSpecifica() = default;

void frmSpecifica::buildGeneralPage() {
    auto* general = new QWidget;
    auto* form = new QFormLayout;
    // These labels have no member of their own; the name given here is how applyCaptions reaches
    // them again.
    auto label = [this](const char* name) {
        auto* widget = Named(new QLabel(this), name);
        return widget;
    };
    form->addRow(label("lblWebTable"), txtSpecifica_);
    form->addRow(label("lbl(5)"), txtRighe_);
    txtRighe_->setToolTip(
        QStringLiteral("Specificando 0 vengono restituiti tutti i record disponibili."));

    auto* source = new QGroupBox(general);
    source->setObjectName(QStringLiteral("fraSource"));
    auto* sourceForm = new QFormLayout(source);
    sourceForm->addRow(label("lblLocDatabase"), cboFonteDati_);
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(cboTabelle_, 1);
    tableRow->addWidget(cmdSelezionaCampi_);
    tableRow->addWidget(cmdVerifica_);
    sourceForm->addRow(label("lblLocTable"), tableRow);
    auto* queryRow = new QHBoxLayout;
    queryRow->addWidget(txtSql_, 1);
    queryRow->addWidget(cmdCheckQ_, 0, Qt::AlignTop);
    sourceForm->addRow(label("lbl(3)"), queryRow);
    auto* names = new QHBoxLayout;
    names->addWidget(lblDataS_);
    names->addWidget(lblTable_);
    names->addWidget(label("lblWebD"));
    names->addWidget(lblWebData_);
    names->addStretch();
    sourceForm->addRow(names);
    txtSql_->setMinimumHeight(90);
    new SqlHighlighter(txtSql_->document());  // owned by the document

    auto* kind = new QGroupBox(general);
    kind->setObjectName(QStringLiteral("fraKind"));
    auto* kindForm = new QFormLayout(kind);
    kindForm->addRow(label("lblKind"), cboType_);
    kindForm->addRow(label("lbl(6)"), cboPriorita_);
    lblExplain_->setWordWrap(true);
    lblExplain_->setMinimumHeight(64);
    lblExplain_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    kindForm->addRow(lblExplain_);
    kindForm->addRow(cmdReSync_);

    auto* layout = new QVBoxLayout(general);
    layout->addLayout(form);
    layout->addWidget(source, 1);
    layout->addWidget(kind);
    mstMain_->addTab(general, QStringLiteral("Generale"));
}

void frmSpecifica::buildDataPage() {
    auto* data = new QWidget;
    griDati_->setModel(rstDati_);
    griDati_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    txtNumeroRecord_->setReadOnly(true);
    auto* count = new QHBoxLayout;
    count->addWidget(Named(new QLabel(this), "lbl(4)"));
    count->addWidget(txtNumeroRecord_);
    count->addStretch();
    auto* layout = new QVBoxLayout(data);
    layout->addWidget(griDati_, 1);
    layout->addLayout(count);
    mstMain_->addTab(data, QStringLiteral("Dati"));
}

void frmSpecifica::buildKeyPage() {
    auto* key = new QWidget;
    eleCampi_->setColumnCount(1);
    eleCampi_->setRootIsDecorated(false);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkPrimario_);
    checks->addWidget(chkUnivoco_);
    checks->addStretch();
    checks->addWidget(cmdKeySalva_);
    chkPrimario_->setChecked(true);
    chkPrimario_->setEnabled(false);
    chkUnivoco_->setEnabled(false);
    auto* layout = new QVBoxLayout(key);
    layout->addWidget(Named(new QLabel(this), "lbl(7)"));
    layout->addWidget(eleCampi_, 1);
    layout->addLayout(checks);
    mstMain_->addTab(key, QStringLiteral("Chiave primaria"));
}

void frmSpecifica::applyCaptions() {
    // The window as designed, in Italian; the current language's rows then replace what they
    // name. The lists' positions are the stored values (kind 0 to 4, priority local then
    // remote), so they take the rows' items only when every item came.
    struct Caption {
        QWidget* widget;
        const char* key;
        const char* italian;
    };
    // Searches all descendants of the window, so labels that the layouts moved under a page are
    // found too. The names must match those given when the pages were built.
    auto label = [this](const char* name) { return findChild<QLabel*>(QString::fromLatin1(name)); };
    const Caption captions[] = {
        {label("lblSteps"), "lblsteps",
         "Step da eseguire per sincronizzare una tabella locale ed una tabella Web:"},
        {lblStep_[0], "lblstep1", "Inserisci il nome della tabella Web"},
        {lblStep_[1], "lblstep2", "Seleziona la connessione al database"},
        {lblStep_[2], "lblstep3", "Seleziona la tabella ed i campi dalla tabella"},
        {lblStep_[3], "lblstep4", "Seleziona i campi che compongono la chiave primaria"},
        {cmdBack_, "cmdback", "&Indietro"},
        {cmdAnnulla_, "cmdannulla", "&Annulla"},
        {cmdOk_, "cmdok", "&Termina"},
        {label("lblLocTable"), "lblloctable", "Tabella locale"},
        {label("lblLocDatabase"), "lbllocdatabase", "Database locale"},
        {label("lbl(3)"), "lbl(3)", "SQL Query"},
        {label("lbl(4)"), "lbl(4)", "Record selezionati"},
        {label("lbl(5)"), "lbl(5)", "Numero massimo di record"},
        {label("lbl(6)"), "lbl(6)", "Priorità dati in sincronizzazione"},
        {label("lbl(7)"), "lbl(7)", "Elenco campi facenti parte della chiave primaria"},
        {cmdSelezionaCampi_, "cmdselezionacampi", "&Seleziona solo campi …"},
        {cmdElimina_, "cmdelimina", "&Elimina"},
        {cmdAvanti_, "cmdavanti", "A&vanti"},
        {chkPrimario_, "chkprimario", "Primaria"},
        {chkUnivoco_, "chkunivoco", "Unica"},
        {label("lblWebD"), "lblwebdata", "Database WEB:"},
        {label("lblKind"), "lblkind", "Tipo di sincronizzazione:"},
        {label("lblWebTable"), "lblwebtable", "Tabella WEB"},
        {cmdCheckQ_, "cmdcheckq", "&Controlla query"},
        {cmdReSync_, "cmdresync", "&Reset e nuova esecuzione sync"},
        {cmdVerifica_, "cmdverifica", "&Verifica"},
        {cmdKeySalva_, "cmdkeysalva", "&Salva chiave"},
    };
    auto setText = [](QWidget* widget, const QString& text) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(text);
        } else if (auto* caption = qobject_cast<QLabel*>(widget)) {
            caption->setText(text);
        }
    };
    CaptionTargets targets;
    targets.add(kSpecificaForm, [this](const QString& text) { setWindowTitle(text); });
    for (const Caption& caption : captions) {
        // The Italian text is set at once and the same widget is registered as a target, so a key
        // without a row, or a table that cannot be read, leaves the Italian text standing.
        setText(caption.widget, QString::fromUtf8(caption.italian));
        targets.add(
            QString::fromLatin1(caption.key),
            [setText, widget = caption.widget](const QString& text) { setText(widget, text); });
    }
    const char* tabs[] = {"Generale", "Dati", "Chiave primaria"};
    for (int i = 0; i < 3; ++i) {
        mstMain_->setTabText(i, QString::fromUtf8(tabs[i]));
        targets.add(QStringLiteral("mstmain%1").arg(i),
                    [this, i](const QString& text) { mstMain_->setTabText(i, text); });
    }
    eleCampi_->setHeaderLabels({QStringLiteral("Campi")});
    targets.add(QStringLiteral("elecampi"),
                [this](const QString& text) { eleCampi_->setHeaderLabels({text}); });
    cmdReSync_->setToolTip(
        QStringLiteral("Esegue un reset dello stato di sincronizzazione ed "
                       "esegue una sync (come prima esecuzione)"));
    targets.add(QStringLiteral("cmdresync1"),
                [this](const QString& text) { cmdReSync_->setToolTip(text); });
    targets.addNullable(QStringLiteral("txtsql"),
                        [this](const QString& text) { txtSql_->setToolTip(text); });
    targets.ignore(QStringLiteral("lbl(0)")).ignore(QStringLiteral("lbl(1)"));
    QStringList kinds{QStringLiteral("Pubblica i dati (non sincronizzare mai indietro sul server)"),
                      QStringLiteral("Sincronizzare manualmente indietro sul server"),
                      QStringLiteral("Sincronizzare automaticamente indietro sul server"),
                      QStringLiteral("Solo prelievo di dati da Web (manualmente)"),
                      QStringLiteral("Solo prelievo di dati da Web (automaticamente)")};
    QStringList priorities{QStringLiteral("Locale"), QStringLiteral("Remota")};
    // Collected apart and put into the lists only afterwards, so a translation that stops halfway
    // cannot leave a short list. The lambdas hold references to these two locals, so the targets
    // must not outlive this function.
    QStringList kindRows;
    QStringList priorityRows;
    for (int i = 1; i <= 5; ++i) {
        targets.add(QStringLiteral("cbotype%1").arg(i),
                    [&kindRows](const QString& text) { kindRows.append(text); });
    }
    for (int i = 1; i <= 2; ++i) {
        targets.add(QStringLiteral("cbopriorita%1").arg(i),
                    [&priorityRows](const QString& text) { priorityRows.append(text); });
    }
    // Key order makes cbotype1 to cbotype5 arrive in sequence, so that the text appended at
    // position i belongs to the stored value i.
    TranslateCaptions(kSpecificaForm, CaptionOrder::ByObjectKey, targets);
    cboType_->clear();
    // With only four of the five rows, kindRows is dropped whole and the five Italian items are
    // used. If the row of cbotype3 were simply left out, the later kinds would move up and
    // position 3 would stand for kind 4.
    cboType_->addItems(kindRows.size() == kinds.size() ? kindRows : kinds);
    cboPriorita_->clear();
    cboPriorita_->addItems(priorityRows.size() == priorities.size() ? priorityRows : priorities);
}

void frmSpecifica::setSyncOpen(bool data) {
    syncOpen_ = data;
    cmdReSync_->setVisible(data);
    cmdReSync_->setEnabled(static_cast<bool>(InstalledSyncResetCommand()));
}

void frmSpecifica::resetSync() {
    const SyncResetCommand& reset = InstalledSyncResetCommand();
    if (objSpecifica_ == nullptr || !reset) {
        return;
    }
    // A sync with a parent shares its parent's web table and local copy.
    const QString& parent = objSpecifica_->Id_OggettoParent();
    // For a sync B whose parent is A, the reset runs for A; without a parent it runs for the
    // sync's own ID. The database number comes from the edited sync in both cases.
    reset(static_cast<short>(objSpecifica_->SyncDatabase()),
          parent.isEmpty() ? objSpecifica_->ID_Specifica() : parent);
}

QString frmSpecifica::Specifica() const {
    return objSpecifica_ == nullptr ? QString() : objSpecifica_->ID_Specifica();
}

// Looks the source up by name on each call instead of keeping a pointer, so it follows the model
// in gobjGruppi. Null means that there is no model, or that the group or the source name is still
// empty.
FonteDati* frmSpecifica::fonte() const {
    if (gobjGruppi == nullptr || strGruppo_.isEmpty() || strNomeFonte_.isEmpty()) {
        return nullptr;
    }
    return &gobjGruppi->Item(strGruppo_).FontiDati().Item(strNomeFonte_);
}

// Goes from the sync's name to its source, then to the source's group, and loads the window only
// after a trial connection has opened. An unknown source, group or sync is reported in a box and
// leaves objSpecifica_ null. A failed connection is reported and then thrown on, so callers must
// be ready for a CorvaneError.
void frmSpecifica::setSpecifica(const QString& vData) {
    const QString name = vData.trimmed();
    // Drops the sync before recomputing the buttons, so that Elimina, Verifica and Avanti end up
    // disabled.
    auto fail = [this](const QString& text) {
        objSpecifica_ = nullptr;
        ShowMessage(text, 16);
        AggiornaComandi();
    };
    try {
        strNomeFonte_ = FontiDati().IdentificaFonte(name);
        if (strNomeFonte_.isEmpty()) {
            fail(SpecificaMessage(
                QStringLiteral("strmsg0"),
                QStringLiteral("Non è stato possibile identificare la fonte di appartenenza.")));
            return;
        }
        strGruppo_ =
            gobjGruppi == nullptr ? QString() : gobjGruppi->IdentificaGruppo(strNomeFonte_);
        if (strGruppo_.isEmpty()) {
            fail(SpecificaMessage(QStringLiteral("strmsg1"),
                                  QStringLiteral("Non è stato possibile identificare il gruppo a "
                                                 "cui la fonte fa capo.")));
            return;
        }
        // fonte() cannot be null at this point: both names were checked as not empty, and a group
        // name is only obtained when gobjGruppi exists.
        FonteDati& source = *fonte();
        {
            // Only proves that the source answers before anything is shown of it.
            platform::ado::Connection test;
            if (!test.Open(source.StringaConnessione(), source.Utente(), source.Password())) {
                ShowMessage(TranslateString(QStringLiteral("fontedati"), QStringLiteral("vars"),
                                            QStringLiteral("strmsg2"),
                                            QStringLiteral("Connessione database invalida:")) +
                                platform::ado::maskPasswords(source.StringaConnessione()),
                            16);
                // Number 1 with this source text is the mark by which the handler below recognises
                // a failed connection; change both places together.
                throw CorvaneError(1, QStringLiteral("Let Specifica"),
                                   QStringLiteral("I can not connect to database!"));
            }
        }
        const BusyCursor busy;
        objSpecifica_ = source.Specifiche().Item(name);
        if (objSpecifica_ == nullptr) {
            throw CorvaneError(
                QStringLiteral("Specifiche"),
                QStringLiteral("La sync indicata non è stata trovata nel database."));
        }
        ::Specifica& sync = *objSpecifica_;
        txtSpecifica_->setText(sync.ID_Specifica());
        lblTable_->setText(sync.AliasSync().isEmpty() ? sync.ID_Specifica() : sync.AliasSync());
        txtRighe_->setText(QString::number(sync.MaxRighe()));
        cboFonteDati_->clear();
        cboFonteDati_->addItem(sync.NomeFonte().isEmpty() ? strNomeFonte_ : sync.NomeFonte());
        cboPriorita_->setCurrentIndex(sync.Priorità() == 1 ? 1 : 0);
        listTables();
        const QString query = sync.StringaSql();
        // Positioning the list does not run its choice: the query stays as stored.
        cboTabelle_->setCurrentIndex(TablePositionOfQuery(query, [this] {
            QStringList tables;
            for (int i = 0; i < cboTabelle_->count(); ++i) {
                tables.append(cboTabelle_->itemText(i));
            }
            return tables;
        }()));
        // The stored kind is also the list position, so only 0 to 4 can be shown; a stored 7, for
        // example, becomes 0, publish only.
        intTipoSync_ = sync.WriteBack() >= 0 && sync.WriteBack() <= 4 ? sync.WriteBack() : 0;
        cboType_->setCurrentIndex(intTipoSync_);
        lblWebData_->setText(GetWebDatabaseName(static_cast<short>(sync.SyncDatabase())));
        lblWebData_->show();
        {
            // Without this blocker, textChanged would run the handler that writes the text back to
            // the sync, and loading would count as an edit. It ends with these braces, so later
            // typing is heard again.
            const QSignalBlocker quiet(txtSql_);
            txtSql_->setPlainText(query);
        }
        cboFonteDati_->setEnabled(false);
        txtSpecifica_->setReadOnly(true);
        if (!sync.Tabella()) {
            // Marked as not verified, so AggiornaComandi below finds the sync incomplete and hides
            // the key tab beside the general page.
            sync.setVerificata(false);
        } else {
            fillKeyList(false);
        }
        showExplanation();
        // Called by hand because the query was set with its signal blocked; any earlier call
        // caused by the name and row fields still saw the old query text.
        AggiornaComandi();
    } catch (const CorvaneError& error) {
        // The connection failure has already been shown, so it is passed on without a second box.
        // Any other CorvaneError ends here through fail().
        if (error.number == 1 && error.source == QLatin1String("Let Specifica")) {
            throw;
        }
        fail(ErrorBoxText(error));
    }
}

// Derives the page from tab visibility, so there is no separate state to keep in step. The general
// page is tested first because AggiornaComandi can show the key tab beside it; with both visible
// the answer is kGeneral, also while the key tab is the current one.
frmSpecifica::Page frmSpecifica::page() const {
    for (const Page candidate : {kGeneral, kKey, kData}) {
        if (mstMain_->isTabVisible(candidate)) {
            return candidate;
        }
    }
    return kGeneral;
}

// Makes one page visible and fits the navigation buttons to it: general has no back or finish
// button, data has no next button. Going to the general page also hides the key tab, until
// AggiornaComandi shows it again.
void frmSpecifica::showPage(Page shown) {
    for (const Page tab : {kGeneral, kData, kKey}) {
        mstMain_->setTabVisible(tab, tab == shown);
    }
    mstMain_->setCurrentIndex(shown);
    cmdBack_->setVisible(shown != kGeneral);
    cmdOk_->setVisible(shown != kGeneral);
    cmdAvanti_->setVisible(shown != kData);
    // The button has a caption of its own on the key page, so leaving that page must restore the
    // usual text, which is fetched again through FormCaption.
    cmdAvanti_->setText(
        shown == kKey
            ? SpecificaMessage(QStringLiteral("strmsg3"), QStringLiteral("&Dati anteriori"))
            : FormCaption(kSpecificaForm, QStringLiteral("cmdavanti"), QStringLiteral("A&vanti")));
    // The step of the page in red.
    lblStep_[2]->setStyleSheet(shown == kGeneral ? QStringLiteral("color: rgb(255, 0, 0)")
                                                 : QString());
    lblStep_[3]->setStyleSheet(shown == kGeneral ? QString()
                                                 : QStringLiteral("color: rgb(255, 0, 0)"));
    if (shown != kGeneral) {
        cmdOk_->setEnabled(true);
    }
}

void frmSpecifica::AggiornaComandi() {
    // A sync counts as complete with a query, a name, a row limit that ParseRowLimit accepts and
    // the verified mark on the sync itself. The null test stands before Verificata() because &&
    // stops there when no sync is loaded.
    const bool complete = !txtSql_->toPlainText().isEmpty() && !txtSpecifica_->text().isEmpty() &&
                          ParseRowLimit(txtRighe_->text()).has_value() &&
                          objSpecifica_ != nullptr && objSpecifica_->Verificata();
    cmdOk_->setEnabled(complete || page() != kGeneral);
    // The key tab shows beside the general one once the sync could be finished.
    if (page() == kGeneral) {
        // Works in both directions: emptying the query hides the key tab again. On the other pages
        // the visibility is left as showPage set it, since page() reads it.
        mstMain_->setTabVisible(kKey, complete);
    }
    cmdSelezionaCampi_->setEnabled(!cboTabelle_->currentText().isEmpty());
    cmdElimina_->setEnabled(objSpecifica_ != nullptr);
    cmdVerifica_->setEnabled(!txtSql_->toPlainText().isEmpty() && objSpecifica_ != nullptr);
    cmdAvanti_->setEnabled(objSpecifica_ != nullptr);
}

void frmSpecifica::showExplanation() {
    // The text depends on kind and priority together, so a choice in either list runs this, and
    // code that positions them calls it afterwards. An empty key gives an empty explanation.
    const QString key = ExplanationKey(cboType_->currentIndex(), cboPriorita_->currentIndex());
    lblExplain_->setText(key.isEmpty() ? QString() : SpecificaMessage(key, QString()));
}

void frmSpecifica::back() {
    if (page() == kKey) {
        showPage(kGeneral);
        // Needed after showPage, which has just hidden the key tab and left the button states of
        // the key page; a complete sync gets its key tab back here.
        AggiornaComandi();
    } else if (page() == kData) {
        showPage(kKey);
    }
}
