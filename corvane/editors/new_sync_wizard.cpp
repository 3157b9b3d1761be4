/*
 * Runs a two-page dialog that gathers a web table name, a web database, a group and a data source,
 * then creates a sync from them in the configuration model. next() is the way forward: it checks
 * the name, then leaves page one or calls createSync(), which answers through SpecificaName and
 * WasCancel. With blnZk set, page one offers a table list instead, but the choice still lands in
 * txtNomeSpecifica, so the later steps are shared. RunNewSyncWizard opens the result in its editor
 * and may delete it again if that is not completed.
 */
#include "corvane/editors/new_sync_wizard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/editor_shell.h"
#include "corvane/editors/editor_widgets.h"
#include "corvane/editors/form_captions.h"
#include "corvane/editors/group_editor.h"
#include "corvane/editors/new_sync_rules.h"
#include "corvane/editors/sync_editor_entry.h"
#include "corvane/editors/web_product_tables.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/job_names.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/deleted_sync_tasks.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "corvane/web/web_table_helpers.h"

namespace {

const QString kPlaceholderQuery = QStringLiteral("SELECT * FROM ...");
// The generic source of the web product's text-file syncs.
const QString kTextSyncsSource = QStringLiteral("ZK_TxtSyncs");

// Wrapping matters in the steps panel, whose width is fixed at 230: a long translation grows
// downwards instead of being cut off.
QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text) {
    QLabel* label = NamedLabel(parent, name, text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The order is widgets, then connections, then data. The data step writes to labels from
// buildSteps() and counts on the handlers being connected, so it has to stay last.
frmNuovaSpecifica::frmNuovaSpecifica(QWidget* parent, bool webProduct)
    : QDialog(parent), blnZk(webProduct) {
    setObjectName(QStringLiteral("frmNuovaSpecifica"));
    setModal(true);
    setWindowTitle(QStringLiteral("Crea nuova tabella"));
    // A starting value: chooseWebDatabase() replaces it with the selected entry's number, unless
    // loading fails before that point.
    glngWebDatabase = 1;

    buildSteps();

    mst = new QTabWidget(this);
    mst->setObjectName(QStringLiteral("mst"));
    auto* first = new QWidget;
    lbl0 = namedLabel(first, QStringLiteral("lbl(0)"), QStringLiteral("Nome della tabella WEB"));
    txtNomeSpecifica = new QLineEdit(first);
    txtNomeSpecifica->setObjectName(QStringLiteral("txtNomeSpecifica"));
    lblWebData = namedLabel(first, QStringLiteral("lblWebData"), QStringLiteral("Database WEB:"));
    cboWebData = new QComboBox(first);
    cboWebData->setObjectName(QStringLiteral("cboWebData"));
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->addWidget(lbl0);
    firstLayout->addWidget(txtNomeSpecifica);
    firstLayout->addWidget(lblWebData);
    firstLayout->addWidget(cboWebData);
    // Called once the layout holds the name and database rows and before the stretch is added,
    // because it inserts at the top and appends at the end of that same layout.
    buildWebProductControls(first);
    firstLayout->addStretch();
    firstLayout->addWidget(buildDiagram(QStringLiteral("Picture1")));
    mst->addTab(first, QStringLiteral("Impostazioni iniziali"));

    auto* second = new QWidget;
    fmFonte = new QGroupBox(second);
    fmFonte->setObjectName(QStringLiteral("fmFonte"));
    lbl2 = namedLabel(fmFonte, QStringLiteral("lbl(2)"), QStringLiteral("Gruppo:"));
    cboGruppo = new QComboBox(fmFonte);
    cboGruppo->setObjectName(QStringLiteral("cboGruppo"));
    cmdNewGroup = NamedButton(fmFonte, QStringLiteral("cmdNewGroup"), QStringLiteral("..."));
    lbl1 = namedLabel(fmFonte, QStringLiteral("lbl(1)"), QStringLiteral("Associata alla fonte:"));
    eleFonti = new QTreeWidget(fmFonte);
    eleFonti->setObjectName(QStringLiteral("eleFonti"));
    eleFonti->setHeaderLabels({QStringLiteral("Nome Fonte")});
    eleFonti->setRootIsDecorated(false);
    cmdNewFonte = NamedButton(fmFonte, QStringLiteral("cmdNewFonte"), QStringLiteral("..."));
    auto* sourceLayout = new QGridLayout(fmFonte);
    sourceLayout->addWidget(lbl2, 0, 0, 1, 2);
    sourceLayout->addWidget(cboGruppo, 1, 0);
    sourceLayout->addWidget(cmdNewGroup, 1, 1);
    sourceLayout->addWidget(lbl1, 2, 0, 1, 2);
    sourceLayout->addWidget(eleFonti, 3, 0);
    sourceLayout->addWidget(cmdNewFonte, 3, 1, Qt::AlignTop);
    sourceLayout->setColumnStretch(0, 1);
    fmChoose = new QGroupBox(second);
    fmChoose->setObjectName(QStringLiteral("fmChoose"));
    lblExplain = namedLabel(fmChoose, QStringLiteral("lblExplain"),
                            QStringLiteral("Sorgente dati utilizzata:"));
    optDatabase = new QRadioButton(QStringLiteral("connessione al database"), fmChoose);
    optDatabase->setObjectName(QStringLiteral("optDatabase"));
    // Checked before the toggled signal is connected, so chooseSourceKind() does not run during
    // construction.
    optDatabase->setChecked(true);
    optTesto = new QRadioButton(QStringLiteral("file testo"), fmChoose);
    optTesto->setObjectName(QStringLiteral("optTesto"));
    auto* chooseLayout = new QHBoxLayout(fmChoose);
    chooseLayout->addWidget(lblExplain);
    chooseLayout->addWidget(optDatabase);
    chooseLayout->addWidget(optTesto);
    chooseLayout->addStretch();
    fmChoose->setVisible(false);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(fmChoose);
    secondLayout->addWidget(fmFonte, 1);
    secondLayout->addWidget(buildDiagram(QStringLiteral("Picture2")));
    mst->addTab(second, QStringLiteral("Seleziona la fonte"));

    cmdBack = NamedButton(this, QStringLiteral("cmdBack"), QStringLiteral("&Indietro"));
    cmdOk = NamedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&Avanti"));
    cmdOk->setDefault(true);
    // The name box starts empty; the textChanged handler below enables the button with the first
    // character.
    cmdOk->setEnabled(false);
    cmdAnnulla = NamedButton(this, QStringLiteral("cmdAnnulla"), QStringLiteral("&Annulla"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdAnnulla);
    auto* body = new QHBoxLayout;
    body->addWidget(Frame1);
    body->addWidget(mst, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(txtNomeSpecifica, &QLineEdit::textChanged, this,
            [this](const QString& text) { cmdOk->setEnabled(!text.isEmpty()); });
    // Adding the first entry to an empty combo box makes it current, so this also runs once while
    // the constructor fills the list.
    connect(cboWebData, &QComboBox::currentIndexChanged, this, [this] {
        chooseWebDatabase();
        if (blnZk) {
            loadWebTables();
        }
    });
    connect(cboTabelle, &QComboBox::currentIndexChanged, this, [this] { chooseWebTable(); });
    // The position carries the meaning: entry 0 sets blnPersons to false, entry 1 sets it to true
    // and shows the parent list. Index -1 comes from clearing or resetting the box and must not
    // change the flag.
    connect(cboZK_contacts, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (item < 0) {
            return;
        }
        blnPersons = item == 1;
        cboPadre->setVisible(blnPersons);
        lblPadre->setVisible(blnPersons);
    });
    // The two radio buttons exclude each other, so this one signal reports a change in either
    // direction.
    connect(optDatabase, &QRadioButton::toggled, this, [this] { chooseSourceKind(); });
    connect(cboGruppo, &QComboBox::currentIndexChanged, this, [this] { listSources(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { next(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(eleFonti, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!eleFonti->selectedItems().isEmpty()) {
            next();
        }
    });
    // fillGroups() goes back to the first group, so the tree's selection has to be applied again
    // after it.
    connect(cmdNewGroup, &QPushButton::clicked, this, [this] {
        ShowNewGroupEditor(this);
        fillGroups();
        selectFromTree();
    });
    connect(cmdNewFonte, &QPushButton::clicked, this, [this] {
        ShowNewDataSourceEditor(this);
        listSources();
    });

    // Loading: what fails leaves the window with what was filled.
    try {
        translateCaptions();
        showPage(0);
        fillGroups();
        selectFromTree();
        // The site's last row is always empty.
        for (int row = 0; row + 1 < WebDatabaseList.size(); ++row) {
            cboWebData->addItem(WebDatabaseList.at(row).value(0));
        }
        int first = 0;
        if (blnZk) {
            // The web product lives in the web database of code "zk2" when the site has one.
            for (int row = 0; row + 1 < WebDatabaseList.size(); ++row) {
                if (WebDatabaseList.at(row).value(1).compare(QLatin1String("zk2"),
                                                             Qt::CaseInsensitive) == 0) {
                    first = row;
                    break;
                }
            }
        }
        if (cboWebData->count() > 0) {
            // The signal is blocked and the handler's work is done explicitly below. Setting an
            // index that is already current emits nothing, so with first at 0 the signal could not
            // be relied on.
            const QSignalBlocker quiet(cboWebData);
            cboWebData->setCurrentIndex(first);
        }
        chooseWebDatabase();
        if (blnZk) {
            loadWebTables();
            cboPadre->addItems(LoadParentSyncs());
            // Without this the first parent would be current, and showPage() would record it
            // although nobody chose it.
            cboPadre->setCurrentIndex(-1);
            lbl0->hide();
            // The box is hidden but stays in use: chooseWebTable() writes the table's name into
            // it, which enables the button and feeds checkName().
            txtNomeSpecifica->hide();
            lblTabella->show();
            cboTabelle->show();
        }
        // With a single web database there is nothing to choose, so the box only shows it.
        cboWebData->setEnabled(cboWebData->count() != 1);
    } catch (...) {
    }
}

// Lays the panel out as a heading in row 0 and the four steps in rows 1 to 4, number left and text
// right; row 5 takes the spare height so that the steps stay at the top.
void frmNuovaSpecifica::buildSteps() {
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lblSteps = namedLabel(Frame1, QStringLiteral("lblSteps"),
                          QStringLiteral("Steps da eseguire per sincronizzare una tabella locale "
                                         "ed una tabella Web :"));
    QFont bold = lblSteps->font();
    bold.setBold(true);
    lblSteps->setFont(bold);
    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(lblSteps, 0, 0, 1, 2);
    const char* texts[4] = {"Inserisci il nome della tabella Web",
                            "Seleziona la connessione al database",
                            "Seleziona la tabella ed i campi della tabella",
                            "Seleziona i campi che verranno inclusi nella chiave primaria"};
    for (int i = 0; i < 4; ++i) {
        // arg() replaces both place markers, so the number labels are named lblStep11 to lblStep44
        // and do not clash with the texts lblStep1 to lblStep4.
        stepNumbers[i] = namedLabel(Frame1, QStringLiteral("lblStep%1%1").arg(i + 1),
                                    QStringLiteral("%1.").arg(i + 1));
        lblStep[i] = namedLabel(Frame1, QStringLiteral("lblStep%1").arg(i + 1),
                                QString::fromLatin1(texts[i]));
        grid->addWidget(stepNumbers[i], i + 1, 0, Qt::AlignTop);
        grid->addWidget(lblStep[i], i + 1, 1);
    }
    grid->setRowStretch(5, 1);
    Frame1->setFixedWidth(230);
}

// Called once for each page, so two sets of labels carry the same object names;
// translateCaptions() finds them by name and sets both. The widget has no parent until the caller
// puts it in a layout.
QWidget* frmNuovaSpecifica::buildDiagram(const QString& name) {
    // Where the data goes: the source database, synchronised with the web table.
    auto* picture = new QWidget;
    picture->setObjectName(name);
    auto* row = new QHBoxLayout(picture);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(namedLabel(picture, QStringLiteral("lblSLocDatab"),
                              QStringLiteral("Il  database sorgente")));
    row->addWidget(namedLabel(picture, QStringLiteral("lblPSync"),
                              QStringLiteral("\u2194 Sincronizza \u2194")));
    row->addWidget(namedLabel(picture, QStringLiteral("lblDLocDatab"),
                              QStringLiteral("Il database di destinazione")));
    for (QLabel* label : picture->findChildren<QLabel*>()) {
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
    }
    return picture;
}

// Two passes, one for each form whose texts are used. Each target pairs a caption key with the
// code that puts the translated text in place, so a new control needs its own entry here to be
// translated.
void frmNuovaSpecifica::translateCaptions() {
    auto text = [](QLabel* label) { return [label](const QString& t) { label->setText(t); }; };
    auto button = [](QPushButton* b) { return [b](const QString& t) { b->setText(t); }; };
    CaptionTargets targets;
    // The steps panel tells each mode's own steps.
    const QString tail = blnZk ? QStringLiteral("zk") : QString();
    targets
        .add(QStringLiteral("frmnuovaspecifica"), [this](const QString& t) { setWindowTitle(t); })
        .add(blnZk ? QStringLiteral("lblstepszk") : QStringLiteral("lblsteps"), text(lblSteps));
    // Three steps only, as the fourth differs by mode. For i = 0 the key is "lblstep1zk" with the
    // web product and "lblstep1" otherwise.
    for (int i = 0; i < 3; ++i) {
        targets.add(QStringLiteral("lblstep%1").arg(i + 1) + tail, text(lblStep[i]));
    }
    if (blnZk) {
        // The shipped rows leave the fourth step empty: the web product needs no key.
        targets.addNullable(QStringLiteral("lblstep4zk"), [this](const QString& t) {
            lblStep[3]->setText(t);
            // The number goes as well, or a lone "4." would remain in the panel.
            stepNumbers[3]->hide();
        });
    } else {
        targets.add(QStringLiteral("lblstep4"), [this](const QString& t) {
            lblStep[3]->setText(t);
            stepNumbers[3]->show();
        });
    }
    targets.add(QStringLiteral("cmdback"), button(cmdBack))
        .add(QStringLiteral("cmdannulla"), button(cmdAnnulla))
        .add(QStringLiteral("cmdok"), button(cmdOk))
        .add(QStringLiteral("lbl(0)"), text(lbl0))
        .add(QStringLiteral("lbl(1)"), text(lbl1))
        .add(QStringLiteral("lbl(2)"), text(lbl2))
        .add(QStringLiteral("mst1"), [this](const QString& t) { mst->setTabText(0, t); })
        .add(QStringLiteral("mst2"), [this](const QString& t) { mst->setTabText(1, t); })
        .add(QStringLiteral("cmdnewfonte"), button(cmdNewFonte))
        .add(QStringLiteral("cmdnewgruppo"), button(cmdNewGroup))
        .add(QStringLiteral("lbltabella"), text(lblTabella))
        .add(QStringLiteral("lblexplain"), text(lblExplain))
        .add(QStringLiteral("optdatabase"), [this](const QString& t) { optDatabase->setText(t); })
        .add(QStringLiteral("opttesto"), [this](const QString& t) { optTesto->setText(t); })
        .add(QStringLiteral("lblzk_contact"), text(lblZk_Contact))
        .add(QStringLiteral("lblpadre"), text(lblPadre))
        // Two texts of the window the shipped rows left out: an English session showed them
        // in Italian.
        .add(QStringLiteral("lblwebdata"), text(lblWebData))
        .add(QStringLiteral("elefonti"),
             [this](const QString& t) { eleFonti->setHeaderLabels({t}); });
    // The second pass appends the contact types, so old entries have to go first or a repeated
    // call would double them.
    cboZK_contacts->clear();
    TranslateCaptions(QStringLiteral("frmnuovaspecifica"), CaptionOrder::ByObjectKey, targets);

    // The diagram's texts are those of the web-product editor.
    CaptionTargets diagram;
    // The returned handler keeps the bare pointer, so name has to outlive it, as the literals
    // passed below do. The arrows are put back here because the translation replaces the label's
    // whole text.
    auto both = [this](const char* name) {
        return [this, name](const QString& t) {
            for (QLabel* label : findChildren<QLabel*>(QString::fromLatin1(name))) {
                label->setText(QString::fromLatin1(name) == QLatin1String("lblPSync")
                                   ? QStringLiteral("\u2194 ") + t + QStringLiteral(" \u2194")
                                   : t);
            }
        };
    };
    // The positions of the two contact entries matter: index 0 leads createSync() to store "C" and
    // index 1 to store "P", so cbozk_contacts1 has to be added before cbozk_contacts2.
    diagram.add(QStringLiteral("lblslocdatab"), both("lblSLocDatab"))
        .add(QStringLiteral("lbldlocdatab"), both("lblDLocDatab"))
        .add(QStringLiteral("lblpsync"), both("lblPSync"))
        .add(QStringLiteral("cbozk_contacts1"),
             [this](const QString& t) { cboZK_contacts->addItem(t); })
        .add(QStringLiteral("cbozk_contacts2"),
             [this](const QString& t) { cboZK_contacts->addItem(t); });
    TranslateCaptions(QStringLiteral("frmzkdatabase"), CaptionOrder::ByObjectKey, diagram);
    // The operator chooses the contact type: none is chosen at first.
    cboZK_contacts->setCurrentIndex(-1);
}

void frmNuovaSpecifica::fillGroups() {
    // Clearing, adding the first entry and setting the index would each run listSources() through
    // the signal; blocked, the sources are listed once, at the end.
    const QSignalBlocker quiet(cboGruppo);
    cboGruppo->clear();
    if (gobjGruppi) {
        for (const QString& name : gobjGruppi->Elenco()) {
            cboGruppo->addItem(gobjGruppi->Item(name).ID_Gruppo());
        }
    }
    cboGruppo->setCurrentIndex(cboGruppo->count() > 0 ? 0 : -1);
    listSources();
}

// Starts the wizard from what is selected in the configuration tree. The group has to be set
// before the source, because eleFonti holds only the sources of the current group.
void frmNuovaSpecifica::selectFromTree() {
    const QString group = SelectedTreeKey(false);
    if (!group.isEmpty()) {
        // This match ignores letter case, while the source below has to be spelled exactly as in
        // the list.
        const int index = cboGruppo->findText(group, Qt::MatchFixedString);
        if (index >= 0) {
            cboGruppo->setCurrentIndex(index);
            // setCurrentIndex() emits nothing when the group is already current, so the list is
            // filled explicitly.
            listSources();
        }
    }
    const QString source = SelectedTreeKey(true);
    if (!source.isEmpty()) {
        for (int i = 0; i < eleFonti->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = eleFonti->topLevelItem(i);
            // Sets the state of each row, not just the matching one, so a source that is not
            // listed leaves no row selected.
            item->setSelected(item->text(0) == source);
            if (item->isSelected()) {
                eleFonti->setCurrentItem(item);
            }
        }
    }
}

void frmNuovaSpecifica::listSources() {
    // Cleared before anything can fail, so a source of the previous group cannot stay selectable
    // under the new one.
    eleFonti->clear();
    try {
        if (gobjGruppi && !cboGruppo->currentText().isEmpty()) {
            // A fresh list, so that a source made meanwhile shows.
            FontiDati sources;
            sources.Init(&gobjGruppi->Item(cboGruppo->currentText()));
            for (const QString& name : sources.Elenco()) {
                // Generic sources hold text-file syncs: no database to take a table from.
                if (!sources.Item(name).IsGeneric()) {
                    auto* item = new QTreeWidgetItem(eleFonti);
                    item->setText(0, sources.Item(name).ID_Fonte());
                }
            }
        }
    } catch (...) {
    }
    cmdOk->setEnabled(!txtNomeSpecifica->text().isEmpty());
}

// The number is kept twice: the member goes into the created sync, the global is what code outside
// the dialog reads. Both have to change together.
void frmNuovaSpecifica::chooseWebDatabase() {
    intWebDatabase_ = GetWebDatabaseNumber(cboWebData->currentText());
    glngWebDatabase = intWebDatabase_;
}

bool frmNuovaSpecifica::onSecondPage() const {
    return mst->currentIndex() == 1;
}

void frmNuovaSpecifica::showPage(int page) {
    // The target tab is shown before it is made current, and the other is hidden only afterwards:
    // hiding the current tab first would make the tab widget pick a page itself. With one tab
    // visible, the operator cannot skip the checks in next().
    mst->setTabVisible(page, true);
    mst->setCurrentIndex(page);
    mst->setTabVisible(1 - page, false);
    cmdBack->setVisible(page == 1);
    if (page == 1) {
        // The parent is read on leaving page one, and only for a persons sync, where its list is
        // visible.
        if (blnPersons) {
            strSyncPadre = cboPadre->currentText();
        }
        fmChoose->setVisible(blnZk);
    }
    // Only the first two steps have a page here: page 0 marks step 1 in red, page 1 marks step 2.
    // An empty style sheet removes the mark again.
    for (int i = 0; i < 2; ++i) {
        const QString colour = i == page ? QStringLiteral("color: #ff0000;") : QString();
        stepNumbers[i]->setStyleSheet(colour);
        lblStep[i]->setStyleSheet(colour);
    }
}

// Leaves the trimmed name in the box when it succeeds, so the steps after it can read the text
// without trimming it again.
bool frmNuovaSpecifica::checkName() {
    if (const auto refusal = WebTableNameRefusal(txtNomeSpecifica->text())) {
        ShowMessage(WizardText(*refusal), refusal->style);
        // After the refusal for a blank the text stays as typed, so the operator sees where the
        // blank is; the other refusals trim it.
        if (QString::fromLatin1(refusal->key) != QLatin1String("strmsg0")) {
            txtNomeSpecifica->setText(txtNomeSpecifica->text().trimmed());
        }
        return false;
    }
    if (const auto refusal = JobNameRefusal(txtNomeSpecifica->text().trimmed())) {
        ShowMessage(*refusal, 64);
        return false;
    }
    txtNomeSpecifica->setText(txtNomeSpecifica->text().trimmed());
    return true;
}

// The name is checked on both pages, so createSync() too starts from a valid one. leaveFirstPage()
// turns the page itself, while leaveFirstWebProductPage() only answers whether to.
void frmNuovaSpecifica::next() {
    if (!checkName()) {
        return;
    }
    if (onSecondPage()) {
        createSync();
    } else if (!blnZk) {
        leaveFirstPage();
    } else if (leaveFirstWebProductPage()) {
        showPage(1);
    }
}

void frmNuovaSpecifica::leaveFirstPage() {
    // Going back and typing another name comes through here again; a local name kept from the
    // first pass would otherwise be given to the wrong table.
    strAlias_.clear();
    const QString name = txtNomeSpecifica->text();
    if (!CheckRemoteTable(name)) {
        return;
    }
    try {
        const std::optional<int> existing = ExistingSyncWebDatabase(name);
        // A local name is needed only when the sync of this name is on another web database. If
        // "orders" is on database 1 and the operator chose 2, with one sync naming that table, the
        // new sync becomes "orders__1", or the next free number.
        if (existing && *existing != GetWebDatabaseNumber(cboWebData->currentText())) {
            strAlias_ = NextLocalName(name);
            ShowMessage(QStringLiteral("Questo nome e gia utilizato! Il tabela web sara "
                                       "denominato: ") +
                            name + QStringLiteral(" pero in Corvane sara utilizato il nome :") +
                            strAlias_,
                        64);
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
        // Without an answer from the configuration database it is unknown whether the name is
        // taken, so the wizard stays on page one.
        return;
    }
    showPage(1);
}

// Tests the group first and then the source, each with its own message, and changes the
// configuration only after both. A failure leaves the dialog open with the choices intact.
void frmNuovaSpecifica::createSync() {
    if (!gobjGruppi || gobjGruppi->Count() == 0 || cboGruppo->currentIndex() < 0) {
        ShowMessage(WizardText({"strmsg7", "Nessun gruppo selezionato", 16}), 16);
        return;
    }
    blnIsZKText = blnZk && optTesto->isChecked();
    QString source;
    // A text-file sync takes no database source, so an empty source list does not stop it.
    if (!blnIsZKText) {
        if (eleFonti->topLevelItemCount() == 0) {
            ShowMessage(WizardText({"strmsg8", "Imposta una nuova fonte per questo gruppo!", 64}),
                        64);
            return;
        }
        const QList<QTreeWidgetItem*> chosen = eleFonti->selectedItems();
        if (chosen.isEmpty()) {
            ShowMessage(
                WizardText({"strmsg9", "Devi selezionare una fonte prima di continuare!", 64}), 64);
            return;
        }
        source = chosen.first()->text(0);
    }
    const QString name = txtNomeSpecifica->text();
    try {
        // Scoped to the try block, so it is already destroyed when the catch below shows its
        // message.
        BusyCursor busy;
        QString group = cboGruppo->currentText();
        if (blnIsZKText) {
            // The web product's text-file syncs share one generic source, made on first use.
            source = kTextSyncsSource;
            QString holder;
            // The chosen group goes in and the group holding the source comes back in holder,
            // which may be a different one. A failure is thrown so that it ends in the same error
            // box as the rest.
            if (!GetFonteGroup(source, group, holder, false)) {
                throw CorvaneError(QStringLiteral("frmNuovaSpecifica"), source);
            }
            // The source is fetched from this group further down, so the holder has to take the
            // place of the operator's choice.
            group = holder;
            strFonte = source;
        }
        Specifica& created = gobjGruppi->Item(group).FontiDati().Item(source).Specifiche().Crea(
            name, source, kPlaceholderQuery, 0, intWebDatabase_, 0, 0, false, blnIsZKText, blnZk,
            strAlias_);
        // Either of the sync's two names may be the table's, since a sync created under a local
        // name carries both.
        if (blnZk && (created.AliasSync() == QLatin1String("zk_contacts") ||
                      created.ID_Specifica() == QLatin1String("zk_contacts"))) {
            created.setTipoSerie(blnPersons ? QStringLiteral("P") : QStringLiteral("C"));
            // The contact type is set after Crea() has finished, so it needs a save of its own.
            created.Salva();
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
        return;
    }
    // RunNewSyncWizard() finds the sync by this name, so it has to be the local one whenever one
    // was given.
    SpecificaName = strAlias_.isEmpty() ? name : strAlias_;
    WasCancel = false;
    accept();
}

// Places the table list above the name box and the contact controls below the database box. The
// given page must already have a QVBoxLayout, as the cast does not check it. What is hidden here
// is shown later by the constructor or by chooseWebTable().
void frmNuovaSpecifica::buildWebProductControls(QWidget* first) {
    lblTabella = namedLabel(first, QStringLiteral("lblTabella"), QStringLiteral("Tabella WEB"));
    cboTabelle = new QComboBox(first);
    cboTabelle->setObjectName(QStringLiteral("cboTabelle"));
    lblExpl = namedLabel(first, QStringLiteral("lblExpl"), QString());
    lblZk_Contact = namedLabel(first, QStringLiteral("lblZk_Contact"),
                               QStringLiteral("Tipi di contatto da sincronizzare"));
    cboZK_contacts = new QComboBox(first);
    cboZK_contacts->setObjectName(QStringLiteral("cboZK_contacts"));
    lblPadre = namedLabel(first, QStringLiteral("lblPadre"), QString());
    cboPadre = new QComboBox(first);
    cboPadre->setObjectName(QStringLiteral("cboPadre"));
    auto* layout = static_cast<QVBoxLayout*>(first->layout());
    layout->insertWidget(0, lblTabella);
    layout->insertWidget(1, cboTabelle);
    for (QWidget* control : std::initializer_list<QWidget*>{lblExpl, lblZk_Contact, cboZK_contacts,
                                                            lblPadre, cboPadre}) {
        layout->addWidget(control);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{lblTabella, cboTabelle, lblZk_Contact,
                                                            cboZK_contacts, lblPadre, cboPadre}) {
        control->hide();
    }
}

void frmNuovaSpecifica::loadWebTables() {
    glngWebDatabase = GetWebDatabaseNumber(cboWebData->currentText());
    const auto tables = LoadWebTables(glngWebDatabase);
    // When the tables cannot be loaded, the earlier list, the selection and the name all stay as
    // they were.
    if (!tables) {
        return;
    }
    arrWebTables_.clear();
    // Unblocked, the first table added would become current and chooseWebTable() would copy its
    // name into the box as if it had been chosen.
    const QSignalBlocker quiet(cboTabelle);
    cboTabelle->clear();
    for (const WebProductTable& table : *tables) {
        arrWebTables_.append({table.name, table.description});
        cboTabelle->addItem(table.name);
    }
    cboTabelle->setCurrentIndex(-1);
    // The old name belonged to the previous list; emptying the box also disables the button until
    // a table is chosen.
    txtNomeSpecifica->clear();
}

// Copies the chosen table into the name box and shows its description. The contact controls appear
// only for zk_contacts, and the parent list only once persons are chosen as well.
void frmNuovaSpecifica::chooseWebTable() {
    const QString table = cboTabelle->currentText();
    if (!table.isEmpty()) {
        txtNomeSpecifica->setText(table);
        for (const QStringList& row : arrWebTables_) {
            if (row.value(0) == table) {
                lblExpl->setText(row.value(1));
            }
        }
    }
    const bool contacts =
        table.trimmed().compare(QLatin1String("zk_contacts"), Qt::CaseInsensitive) == 0;
    lblZk_Contact->setVisible(contacts);
    cboZK_contacts->setVisible(contacts);
    if (!contacts) {
        // The handler ignores index -1, so blnPersons has to be reset here. Otherwise persons
        // chosen earlier would still count after a change to another table.
        cboZK_contacts->setCurrentIndex(-1);
        blnPersons = false;
    }
    cboPadre->setVisible(contacts && blnPersons);
    lblPadre->setVisible(contacts && blnPersons);
}

// With text files the source list and its button disappear, because createSync() then uses the
// shared generic source and needs only a group.
void frmNuovaSpecifica::chooseSourceKind() {
    const bool database = optDatabase->isChecked();
    lbl1->setVisible(database);
    cmdNewFonte->setVisible(database);
    eleFonti->setVisible(database);
    if (database) {
        cboGruppo->setEnabled(true);
        return;
    }
    // The text-file syncs all live in the group of their generic source, once it exists.
    const QString holder = gobjGruppi ? gobjGruppi->IdentificaGruppo(kTextSyncsSource) : QString();
    const bool known = !holder.isEmpty();
    if (known) {
        cboGruppo->setCurrentIndex(cboGruppo->findText(holder, Qt::MatchFixedString));
    }
    // Until the generic source exists the group stays free to choose, and createSync() offers that
    // choice to GetFonteGroup().
    cboGruppo->setEnabled(!known);
    cmdNewGroup->setVisible(!known);
}

bool frmNuovaSpecifica::leaveFirstWebProductPage() {
    strAlias_.clear();
    // isVisibleTo() asks whether the box is shown within the dialog, so the contact type is
    // demanded only when chooseWebTable() has offered it.
    if (cboZK_contacts->isVisibleTo(this) && cboZK_contacts->currentIndex() < 0) {
        ShowMessage(WizardText({"strmsg14", "Scegli il tipo di contatti da sincronizzare!", 64}),
                    64);
        cboZK_contacts->setFocus();
        return false;
    }
    QString name = txtNomeSpecifica->text();
    bool goOn = true;
    // There are three outcomes: true goes on under the table's own name, false with goOn cleared
    // stays on the page, and false with goOn still set leads to the search for a local name below.
    if (CheckNewSyncName(name, intWebDatabase_, goOn)) {
        return true;
    }
    if (!goOn) {
        return false;
    }
    try {
        // The name could not name a local table (said already): no local name helps.
        if (!ExistingSyncWebDatabase(name)) {
            return false;
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
        return false;
    }
    strAlias_ = NextLocalName(name);
    ShowMessage(
        WizardText({"strmsg12", "The sync will be named '", 64}) + strAlias_ + QStringLiteral("'!"),
        64);
    // NextLocalName() returns an empty text when it could not read the configuration; the page is
    // then not left.
    return !strAlias_.isEmpty();
}

// Creates the sync first and lets the editor complete it afterwards, so giving up in the editor
// means deleting a sync that already exists.
void RunNewSyncWizard(QWidget* parent) {
    QString created;
    {
        // The inner block destroys the wizard before the sync editor opens; only the created name
        // outlives it.
        frmNuovaSpecifica wizard(parent);
        wizard.setWindowTitle(TranslateString(
            QStringLiteral("frmnuovaspecifica"), QStringLiteral("frmnuovaspecifica"),
            QStringLiteral("1"), QStringLiteral("Crea nuova tabella")));
        wizard.exec();
        // Nothing has been created at this point, so there is nothing to delete or to refresh.
        if (wizard.WasCancel) {
            return;
        }
        created = wizard.SpecificaName;
    }
    // Cancelled (or no editor to finish it): the new sync goes again, with what the editor
    // may have made for it; the web table belongs to the site and stays. Tasks scheduled under
    // its name were the editor's to ask about: a sync it kept with them stays.
    if (!OpenRegisteredSyncEditor(parent, created, true) &&
        DeletedSyncTasksOf({created}).count() == 0) {
        try {
            if (gobjGruppi) {
                // The wizard hands back only the sync's name, so its source, and from that its
                // group, are looked up again without naming a group.
                FontiDati all;
                all.Init(nullptr);
                const QString source = all.IdentificaFonte(created);
                // An empty source means no source holds the sync, so there is nothing to delete.
                if (!source.isEmpty()) {
                    const QString group = gobjGruppi->IdentificaGruppo(source);
                    gobjGruppi->Item(group).FontiDati().Item(source).Specifiche().Elimina(created);
                }
            }
        } catch (const std::exception& error) {
            ShowMessage(ErrorBoxText(error), 16);
        }
    }
    // Runs whether the sync was kept, deleted or failed to be deleted, so the display follows the
    // configuration in each case.
    RefreshConfiguration();
}
