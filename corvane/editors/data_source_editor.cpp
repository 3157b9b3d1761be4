/*
 * Edits one data source: its name, group, connection string, credentials and quoting delimiters.
 * edited_ drives the window: empty means a new source, otherwise it holds the saved name, and
 * editedGroup_ the group it is looked up in. setFonteDati() fills both and the fields, after
 * construction and before exec(). save() checks the fields, tries the connection and then creates
 * or updates through the group's FontiDati; an update also brings the data-transfer tool's stored
 * connection into step. remove() deletes under the saved name. Closing goes through done(), which
 * refreshes the configuration.
 */
#include "corvane/editors/data_source_editor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "corvane/editors/connection_builder.h"
#include "corvane/editors/data_source_rules.h"
#include "corvane/editors/editor_shell.h"
#include "corvane/editors/editor_widgets.h"
#include "corvane/editors/form_captions.h"
#include "corvane/editors/group_editor.h"
#include "corvane/engine/empty_source_file.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/stored_connection.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/deleted_sync_tasks.h"
#include "corvane/web/web_globals.h"
#include "platform/ado/recordset.h"

namespace {

// Both the limit of the name box and the length at which lblLimite appears; the notice spells out
// "15" in its text, so a change here has to reach that text too.
constexpr int kSourceNameLength = 15;
constexpr int kCredentialLength = 25;

// Keys are plain ASCII, but the Italian texts carry accents ("è"), hence fromUtf8 for the text and
// fromLatin1 for the key.
QString sourceText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmfonte"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

Gruppi& groups() {
    return ConfigurationGroups(QStringLiteral("frmFonte"));
}

// One character at most, which is why the left and right delimiters of a field name have a box
// each.
QLineEdit* delimiterBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(1);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(36);
    return box;
}

// Eof() is asked only of a recordset that opened; a query that fails therefore counts as "no
// syncs".
bool sourceHasSyncs(const QString& source) {
    platform::ado::Recordset rst;
    return rst.Open(QStringLiteral("Select ID_Oggetto from prg_specifiche where cod_fonte=") +
                        SqlText(source),
                    *gcnnLocale) &&
           !rst.Eof();
}

// The stored connection of the data-transfer tool follows the source it mirrors; one that
// went missing is made again.
void keepStoredConnectionInStep(const clsConnections& connection) {
    // Without an open sync database there is no stored connection to follow, and the save goes on
    // without one.
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return;
    }
    qint64 changed = 0;
    const QString sql = QStringLiteral("UPDATE App_Connections SET con_ConnectionString = ") +
                        SqlText(connection.strConnect) + QStringLiteral(", con_User = ") +
                        SqlText(connection.strUser) + QStringLiteral(", con_Pass = ") +
                        SqlText(connection.strPass) + QStringLiteral(", con_LSeparator = ") +
                        SqlText(connection.strLsep) + QStringLiteral(", con_RSeparator = ") +
                        SqlText(connection.strRSep) + QStringLiteral(", con_SepDate = ") +
                        SqlText(connection.strSepDate) + QStringLiteral(", con_SepString = ") +
                        SqlText(connection.strSepString) + QStringLiteral(", con_Type = ") +
                        SqlText(connection.strType) + QStringLiteral(" WHERE con_Name = ") +
                        SqlText(connection.strName);
    // A count of 0 means "no row of that name" only when the statement itself succeeded. After a
    // failed UPDATE it says nothing, so no new row is made then.
    if (gcnnSyncDB->Execute(sql, &changed) && changed == 0) {
        clsConnections(connection).SaveAsNew();
    }
}

}  // namespace

// The object name is what translateCaptions() later finds the label by, so the two spellings must
// agree exactly, case and parentheses included.
QLabel* frmFonte::label(const QString& name, const QString& text) {
    return NamedLabel(this, name, text);
}

frmFonte::frmFonte(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFonte"));
    setModal(true);
    setWindowTitle(QStringLiteral("Fonte Dati"));

    mstMain = new QTabWidget(this);
    mstMain->setObjectName(QStringLiteral("mstMain"));

    auto* general = new QWidget;
    txtFonte = new QLineEdit(general);
    txtFonte->setObjectName(QStringLiteral("txtFonte"));
    txtFonte->setMaxLength(kSourceNameLength);
    // The field takes no more than the name may hold; once it is full the window says why
    // the typing stopped.
    lblLimite = label(QStringLiteral("lblLimite"),
                      QStringLiteral("Il nome della fonte può essere lungo fino a 15 caratteri."));
    lblLimite->setWordWrap(true);
    lblLimite->setVisible(false);
    // The box cuts input at 15, so the notice shows at exactly 15 characters and hides again at
    // 14. Loading a saved name of full length shows it too.
    connect(txtFonte, &QLineEdit::textChanged, lblLimite, [this](const QString& text) {
        lblLimite->setVisible(text.size() >= kSourceNameLength);
    });
    cboGruppo = new QComboBox(general);
    cboGruppo->setObjectName(QStringLiteral("cboGruppo"));
    cmdGruppi = new QPushButton(QStringLiteral("..."), general);
    cmdGruppi->setObjectName(QStringLiteral("cmdGruppi"));
    cmdGruppi->setAutoDefault(false);
    // Stays hidden unless offerNewGroup() is called before the window is shown.
    cmdGruppi->setVisible(false);
    cmdGruppi->setFixedWidth(32);
    cmdGenera = new QPushButton(QStringLiteral("&Genera ..."), general);
    cmdGenera->setObjectName(QStringLiteral("cmdGenera"));
    cmdGenera->setAutoDefault(false);
    txtStringa = new QPlainTextEdit(general);
    txtStringa->setObjectName(QStringLiteral("txtStringa"));
    txtStringa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without this the Tab key would put a tab character into the connection string instead of
    // moving on.
    txtStringa->setTabChangesFocus(true);
    txtStringa->setFixedHeight(64);
    txtUtente = new QLineEdit(general);
    txtUtente->setObjectName(QStringLiteral("txtUtente"));
    txtUtente->setMaxLength(kCredentialLength);
    txtPassword = new QLineEdit(general);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setMaxLength(kCredentialLength);
    txtPassword->setEchoMode(QLineEdit::Password);

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(cboGruppo, 1);
    groupRow->addWidget(cmdGruppi);
    auto* stringRow = new QHBoxLayout;
    stringRow->addWidget(label(QStringLiteral("lbl(4)"), QStringLiteral("Stringa di Connessione")),
                         1);
    stringRow->addWidget(cmdGenera);
    auto* generalLayout = new QGridLayout(general);
    generalLayout->addWidget(label(QStringLiteral("lbl(1)"), QStringLiteral("Nome")), 0, 0);
    generalLayout->addWidget(txtFonte, 0, 1);
    generalLayout->addWidget(lblLimite, 1, 1);
    generalLayout->addWidget(label(QStringLiteral("lbl(3)"), QStringLiteral("Gruppo")), 2, 0);
    generalLayout->addLayout(groupRow, 2, 1);
    generalLayout->addLayout(stringRow, 3, 0, 1, 2);
    generalLayout->addWidget(txtStringa, 4, 0, 1, 2);
    generalLayout->addWidget(label(QStringLiteral("lbl(0)"), QStringLiteral("Utente")), 5, 0);
    generalLayout->addWidget(txtUtente, 5, 1);
    generalLayout->addWidget(label(QStringLiteral("lbl(2)"), QStringLiteral("Password")), 6, 0);
    generalLayout->addWidget(txtPassword, 6, 1);
    generalLayout->setRowStretch(7, 1);
    mstMain->addTab(general, QStringLiteral("Generale"));

    auto* advanced = new QWidget;
    txtLeft = delimiterBox(advanced, "txtLeft", QString());
    txtRight = delimiterBox(advanced, "txtRight", QString());
    txtString = delimiterBox(advanced, "txtString", QStringLiteral("'"));
    txtDate = delimiterBox(advanced, "txtDate", QStringLiteral("#"));
    // This text is written to match the boxes' first values, ' for text and # for dates. They are
    // filled before updateExample() is connected, so nothing recomputes the example until a
    // delimiter changes.
    lblEssempio = label(QStringLiteral("lblEssempio"),
                        QStringLiteral("Insert into Tabella1 (Campo1,Campo2) values "
                                       "('aaaa',#01/01/2002#)"));
    lblEssempio->setWordWrap(true);
    auto* adv = label(QStringLiteral("lblAdv"),
                      QStringLiteral("Per campi con nomi contenendo spazi o altri caratteri "
                                     "speciali usa separatori"));
    adv->setWordWrap(true);
    auto* odbc =
        label(QStringLiteral("Label1"),
              QStringLiteral("Quando si sincronizza usando ODBC provider le queries usa:"));
    odbc->setWordWrap(true);
    auto* advancedLayout = new QGridLayout(advanced);
    advancedLayout->addWidget(adv, 0, 0, 1, 4);
    advancedLayout->addWidget(label(QStringLiteral("lblLeft"), QStringLiteral("Sinistra")), 1, 0);
    advancedLayout->addWidget(txtLeft, 1, 1);
    advancedLayout->addWidget(label(QStringLiteral("lblRight"), QStringLiteral("Destra")), 1, 2);
    advancedLayout->addWidget(txtRight, 1, 3);
    advancedLayout->addWidget(odbc, 2, 0, 1, 4);
    advancedLayout->addWidget(txtString, 3, 1);
    advancedLayout->addWidget(
        label(QStringLiteral("Label2"), QStringLiteral(" - per valori di tipo testo")), 3, 2, 1, 2);
    advancedLayout->addWidget(txtDate, 4, 1);
    advancedLayout->addWidget(
        label(QStringLiteral("Label3"), QStringLiteral("- per valori di tipo data / ora")), 4, 2, 1,
        2);
    advancedLayout->addWidget(label(QStringLiteral("Label4"), QStringLiteral("Essempio:")), 5, 0, 1,
                              4);
    advancedLayout->addWidget(lblEssempio, 6, 0, 1, 4);
    advancedLayout->setColumnStretch(3, 1);
    advancedLayout->setRowStretch(7, 1);
    mstMain->addTab(advanced, QStringLiteral("Avanzata/e"));

    cmdOk = NamedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    cmdOk->setDefault(true);
    cmdElimina = NamedButton(this, QStringLiteral("cmdElimina"), QStringLiteral("&Elimina"));
    cmdElimina->setEnabled(false);
    cmdAnnulla = NamedButton(this, QStringLiteral("cmdAnnulla"), QStringLiteral("&Annulla"));
    auto* buttons = ButtonRow({cmdOk, cmdElimina, cmdAnnulla});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mstMain);
    layout->addLayout(buttons);
    resize(460, 400);

    // Set after addTab(): the page is made without a parent, and Qt links the tab order only
    // between widgets of one window.
    setTabOrder(txtFonte, cboGruppo);
    setTabOrder(cboGruppo, cmdGruppi);
    setTabOrder(cmdGruppi, cmdGenera);
    setTabOrder(cmdGenera, txtStringa);
    setTabOrder(txtStringa, txtUtente);
    setTabOrder(txtUtente, txtPassword);
    setTabOrder(txtPassword, cmdOk);
    setTabOrder(cmdOk, cmdElimina);
    setTabOrder(cmdElimina, cmdAnnulla);

    connect(cmdOk, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdElimina, &QPushButton::clicked, this, [this] { remove(); });
    // The builder gives "" both on cancel and on an incomplete choice; the string already in the
    // box is then kept. A built one replaces the whole text.
    connect(cmdGenera, &QPushButton::clicked, this, [this] {
        const QString built = PromptForConnectionString(this);
        if (!built.isEmpty()) {
            txtStringa->setPlainText(built);
        }
    });
    // Refilling drops the earlier choice, and the index is set to -1 on purpose: the operator has
    // to pick the group, and save() refuses while none is picked.
    connect(cmdGruppi, &QPushButton::clicked, this, [this] {
        ShowNewGroupEditor(this);
        FillGroupsCombo(cboGruppo);
        cboGruppo->setCurrentIndex(-1);
    });
    for (QLineEdit* box : {txtLeft, txtRight, txtString, txtDate}) {
        connect(box, &QLineEdit::textChanged, this, [this] { updateExample(); });
    }
    connect(txtFonte, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    connect(txtStringa, &QPlainTextEdit::textChanged, this, [this] { updateButtons(); });
    connect(cboGruppo, &QComboBox::currentTextChanged, this, [this] { updateButtons(); });

    // AggiornaGruppi() leaves nothing selected, so the preselection has to come after it.
    AggiornaGruppi();
    const QString treeGroup = SelectedTreeKey(false);
    if (!treeGroup.isEmpty()) {
        // MatchFixedString ignores case, so "vendite" finds "Vendite". A key that is not in the
        // list gives -1, which leaves the box without a choice.
        cboGruppo->setCurrentIndex(cboGruppo->findText(treeGroup, Qt::MatchFixedString));
    } else if (cboGruppo->count() > 0) {
        cboGruppo->setCurrentIndex(0);
    }
    translateCaptions();
}

// The keys are the lower-case names under which the captions are stored; the two tab titles go by
// mstmain and mstmain2, since a tab page has no caption widget of its own.
void frmFonte::translateCaptions() {
    // Makes a setter that looks the label up by name when it is called. The result of findChild is
    // used unchecked, so a name may be listed here only if the constructor made a label of that
    // name. The pointer is captured as it is, which suits string literals.
    auto caption = [this](const char* name) {
        return [this, name](const QString& t) {
            findChild<QLabel*>(QString::fromLatin1(name))->setText(t);
        };
    };
    CaptionTargets targets;
    targets.add(QStringLiteral("mstmain"), [this](const QString& t) { mstMain->setTabText(0, t); })
        .add(QStringLiteral("mstmain2"), [this](const QString& t) { mstMain->setTabText(1, t); })
        .add(QStringLiteral("lbl(1)"), caption("lbl(1)"))
        .add(QStringLiteral("lbl(3)"), caption("lbl(3)"))
        .add(QStringLiteral("lbl(4)"), caption("lbl(4)"))
        .add(QStringLiteral("lbl(0)"), caption("lbl(0)"))
        .add(QStringLiteral("cmdelimina"), [this](const QString& t) { cmdElimina->setText(t); })
        .add(QStringLiteral("cmdannulla"), [this](const QString& t) { cmdAnnulla->setText(t); })
        .add(QStringLiteral("frmfonte"), [this](const QString& t) { setWindowTitle(t); })
        .add(QStringLiteral("cmdgenera"), [this](const QString& t) { cmdGenera->setText(t); })
        .add(QStringLiteral("lblleft"), caption("lblLeft"))
        .add(QStringLiteral("lblright"), caption("lblRight"))
        .add(QStringLiteral("lbladv"), caption("lblAdv"))
        .add(QStringLiteral("label1"), caption("Label1"))
        .add(QStringLiteral("label2"), caption("Label2"))
        .add(QStringLiteral("label3"), caption("Label3"))
        .add(QStringLiteral("label4"), caption("Label4"));
    TranslateCaptions(QStringLiteral("frmfonte"), CaptionOrder::AsStored, targets);
}

void frmFonte::AggiornaGruppi() {
    BusyCursor busy;
    cboGruppo->clear();
    try {
        for (const QString& name : groups().Elenco()) {
            cboGruppo->addItem(groups().Item(name).ID_Gruppo());
        }
    } catch (...) {
        // The list shows what could be read.
    }
    // A combo box selects its first item by itself when it is filled from empty; this undoes that,
    // also after a partly read list.
    cboGruppo->setCurrentIndex(-1);
}

void frmFonte::offerNewGroup() {
    cmdGruppi->setVisible(true);
}

// Loads a saved source into the window. If its group is not found or reading fails, a message is
// shown and edited_ ends empty, so the window does not act on a source it could not load.
void frmFonte::setFonteDati(const QString& NomeFonte) {
    try {
        const QString group = groups().IdentificaGruppo(NomeFonte);
        if (group.isEmpty()) {
            edited_.clear();
            ShowMessage(sourceText("serrore",
                                   "Non è stato possibile identificare il gruppo a cui "
                                   "la fonte fa capo."),
                        16);
            return;
        }
        BusyCursor busy;
        FonteDati& source = groups().Item(group).FontiDati().Item(NomeFonte);
        // Set before the fields: their change signals run updateButtons(), which enables Delete
        // according to edited_. The name is taken from the model's object, not from the argument.
        edited_ = source.ID_Fonte();
        editedGroup_ = source.COD_Gruppo();
        txtFonte->setText(source.ID_Fonte());
        txtUtente->setText(source.Utente());
        txtPassword->setText(source.Password());
        txtStringa->setPlainText(source.StringaConnessione());
        txtLeft->setText(source.dLeft());
        txtRight->setText(source.dRight());
        txtDate->setText(source.SepDate());
        txtString->setText(source.SepString());
        if (txtStringa->toPlainText() == QLatin1String("Generic")) {
            // A placeholder of the text syncs: nothing behind it to connect to.
            generic_ = true;
            // The emptied box does not reach the saved source: with generic_ set, save() closes
            // the window without writing anything.
            txtStringa->clear();
            // The list type is spelled out because the pointers are of different classes and no
            // common type would be deduced.
            for (QWidget* control : std::initializer_list<QWidget*>{
                     txtStringa, txtUtente, txtPassword, txtFonte, cmdGenera}) {
                control->setEnabled(false);
            }
        } else {
            txtStringa->setEnabled(true);
        }
        cboGruppo->setCurrentIndex(cboGruppo->findText(source.COD_Gruppo(), Qt::MatchFixedString));
        // An existing source stays in its group: save() and remove() look it up under
        // editedGroup_, not under what the box shows.
        cboGruppo->setEnabled(false);
        // The syncs' queries were written for this database: no new string is built for it.
        if (sourceHasSyncs(NomeFonte)) {
            cmdGenera->setEnabled(false);
        }
        // The signals fire only where a text really changed, so the buttons are brought up to date
        // once more for a source whose fields match the window's first values.
        updateButtons();
    } catch (const std::exception& error) {
        edited_.clear();
        ShowMessage(ErrorBoxText(error), 16);
    }
}

void frmFonte::updateExample() {
    lblEssempio->setText(
        QuotingExample(txtLeft->text(), txtRight->text(), txtString->text(), txtDate->text()));
}

// Delete needs a saved source. Ok is left alone, because save() checks the entries itself and can
// then say what is missing.
void frmFonte::updateButtons() {
    cmdElimina->setEnabled(!edited_.isEmpty());
}

// True only when a trial connection opened with the typed string and credentials. In the other
// cases the operator has declined or has been told why, so save() just returns.
bool frmFonte::verifyConnection() {
    const QString invalid = sourceText("strmsg1", "String di connessione invalida!");
    // Opening an empty file makes an empty database of it: the file the operator chose stays
    // as it is unless the operator wants that.
    const QString emptyFile = EmptyDatabaseFileOf(txtStringa->toPlainText());
    constexpr int kQuestionNoByDefault = 32 + 256;
    // Has to come before the trial, which would open the file and so turn it into a database.
    // EmptyDatabaseFileOf gives "" when there is no such file, and then nothing is asked.
    if (!emptyFile.isEmpty() &&
        !AskYesNo(sourceText("stremptyfile",
                             "Il file %1 è vuoto, non è un database. Farne un database nuovo, "
                             "vuoto? Con No il file resta com'è.")
                      .arg(emptyFile),
                  kQuestionNoByDefault)) {
        return false;
    }
    // Declared outside the block so that the busy cursor is gone again before a message box waits
    // for the operator.
    ConnectionTrial trial;
    {
        BusyCursor busy;
        trial = TryConnection(txtStringa->toPlainText(), txtUtente->text(), txtPassword->text());
    }
    switch (trial) {
        case ConnectionTrial::Opens:
            return true;
        case ConnectionTrial::BadCredentials:
            ShowMessage(sourceText("strmsg2", "Utente o parola d'accesso non valida!"), 16);
            return false;
        case ConnectionTrial::BadString:
            break;
    }
    ShowMessage(invalid, 16);
    return false;
}

// The checks run from cheap to costly: empty fields first, then the connection, which may ask a
// question and take time. A failed check returns with the window open and the entries intact.
void frmFonte::save() {
    if (generic_) {
        accept();
        return;
    }
    // Trimming serves the test for emptiness only: "   " is refused, while " Shop" goes on to the
    // model with its blank.
    const QString typed = txtFonte->text();
    if (typed.trimmed().isEmpty()) {
        ShowMessage(sourceText("strmsg3", "Nome fonte invalido!"), 64);
        txtFonte->setFocus();
        return;
    }
    if (cboGruppo->currentText().trimmed().isEmpty()) {
        ShowMessage(sourceText("strmsg", "Nessun gruppo selezionato!"), 64);
        cboGruppo->setFocus();
        return;
    }
    if (!verifyConnection()) {
        return;
    }
    // The pointer is tested before Count() since the global may be null. The index test asks for
    // an entry of the list, not just for some text in the box.
    if (!gobjGruppi || gobjGruppi->Count() == 0 || cboGruppo->currentIndex() < 0) {
        ShowMessage(sourceText("strmsg", "Nessun gruppo selezionato"), 16);
        return;
    }
    if (IsReservedSourceName(typed, gstrEBusinessName)) {
        ShowMessage(sourceText("strmsg4", "Questo nome è riservato. Per favore cambiarlo!"), 64);
        return;
    }
    const QString connection = txtStringa->toPlainText();
    // Worked out afresh from the string at each save, so a source whose string now points at
    // another kind of server gets the new type along with it.
    const QString kind = clsConnections::GetServerType(connection);
    try {
        BusyCursor busy;
        // An empty edited_ creates the source in the group picked in the box; otherwise the saved
        // one is updated where it already is.
        if (edited_.isEmpty()) {
            const QString group = cboGruppo->currentText();
            groups().Item(group).FontiDati().Crea(
                typed, group, connection, txtUtente->text(), txtPassword->text(), false,
                txtLeft->text(), txtRight->text(), txtDate->text(), txtString->text(), kind, true);
        } else {
            // Looked up under the saved name, not the typed one. For a source loaded as "Shop" and
            // retyped as "Shop2", Item("Shop") finds it and Salva("Shop2") receives the new name.
            FonteDati& source = groups().Item(editedGroup_).FontiDati().Item(edited_);
            source.setUtente(txtUtente->text());
            source.setPassword(txtPassword->text());
            source.setStringaConnessione(connection);
            source.setdLeft(txtLeft->text());
            source.setdRight(txtRight->text());
            source.setSepDate(txtDate->text());
            source.setSepString(txtString->text());
            source.setConType(kind);
            // A refusal (a name taken, a change of database declined) was said by the
            // model: the window stays open with what was typed, and the stored connection
            // keeps following the saved source only.
            if (!source.Salva(typed)) {
                return;
            }
            // Taken over at once: if the step below throws, the window stays open, and the next Ok
            // must find the source under the name it has just been saved with.
            edited_ = source.ID_Fonte();
            // The UPDATE writes these fields without exception, so one left out here would
            // overwrite its column with whatever a fresh clsConnections holds.
            clsConnections stored;
            stored.strName = source.ID_Fonte();
            stored.strConnect = connection;
            stored.strUser = txtUtente->text();
            stored.strPass = txtPassword->text();
            stored.strLsep = txtLeft->text();
            stored.strRSep = txtRight->text();
            stored.strSepDate = txtDate->text();
            stored.strSepString = txtString->text();
            stored.strType = kind;
            keepStoredConnectionInStep(stored);
        }
    } catch (const std::exception& error) {
        // The operator's entries stay for a correction.
        ShowMessage(ErrorBoxText(error), 16);
        return;
    }
    accept();
}

void frmFonte::remove() {
    // A load that failed halfway can leave the Delete button enabled although edited_ was cleared,
    // so the check is needed here as well.
    if (edited_.isEmpty()) {
        return;
    }
    // The source's syncs take their tasks with them: read now, while they are there to be told.
    const DeletedSyncTasks tasks = DeletedSyncTasksOf(SyncsOfDataSource(edited_));
    if (!AskYesNo(WithDeletedTasksQuestion(
                      sourceText("stesto",
                                 "Si desidera eliminare la fonte dati selezionata eliminando di "
                                 "conseguenza l'insieme delle specifiche ad essa associate?"),
                      tasks),
                  kQuestionNoByDefault)) {
        return;
    }
    // Cleared so that the answer given for an earlier deletion cannot carry over to this one.
    gblnDeleteWebTable = false;
    try {
        BusyCursor busy;
        groups().Item(editedGroup_).FontiDati().Elimina(edited_, false);
    } catch (const std::exception& error) {
        // A CorvaneError brings its text as a QString; other exceptions offer only what(), read
        // here in the local 8-bit encoding. The window stays open and edited_ still names the
        // source, so the deletion can be tried again.
        const auto* corvane = dynamic_cast<const CorvaneError*>(&error);
        ShowMessage(corvane ? corvane->description : QString::fromLocal8Bit(error.what()), 16);
        return;
    }
    // Told only once the deletion has gone through, and from the list read beforehand, because the
    // syncs can no longer be looked up now.
    TellDeletedSyncTasks(tasks);
    edited_.clear();
    accept();
}

// accept(), reject() and the close box all end in QDialog::done(), so the configuration is
// refreshed after a cancel too. That matters because a group may have been added from this window
// before it was cancelled.
void frmFonte::done(int result) {
    QDialog::done(result);
    RefreshConfiguration();
}

// setFonteDati() is not called here, so edited_ stays empty and Ok creates a source. The title is
// set after the constructor, whose own translation would otherwise replace it.
void ShowNewDataSourceEditor(QWidget* parent, bool offerNewGroup) {
    frmFonte editor(parent);
    if (offerNewGroup) {
        editor.setWindowTitle(TranslateString(QStringLiteral("frmfonte"),
                                              QStringLiteral("frmfonte"), QStringLiteral("1"),
                                              QStringLiteral("Fonte Dati")));
        editor.offerNewGroup();
    }
    editor.exec();
}

// The source has to be loaded before exec(), which returns only when the window closes. If loading
// fails, the window still opens after the message.
void ShowDataSourceEditor(QWidget* parent, const QString& source) {
    frmFonte editor(parent);
    editor.setFonteDati(source);
    editor.exec();
}
