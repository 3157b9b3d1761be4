#include "corvane/editors/new_sync_wizard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/editor_shell.h"
#include "corvane/editors/form_captions.h"
#include "corvane/editors/group_editor.h"
#include "corvane/editors/new_sync_rules.h"
#include "corvane/editors/sync_editor_entry.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "corvane/web/web_table_helpers.h"

namespace {

const QString kPlaceholderQuery = QStringLiteral("SELECT * FROM ...");

QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QPushButton* namedButton(QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

frmNuovaSpecifica::frmNuovaSpecifica(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNuovaSpecifica"));
    setModal(true);
    setWindowTitle(QStringLiteral("Crea nuova tabella"));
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
    firstLayout->addStretch();
    firstLayout->addWidget(buildDiagram(QStringLiteral("Picture1")));
    mst->addTab(first, QStringLiteral("Impostazioni iniziali"));

    auto* second = new QWidget;
    fmFonte = new QGroupBox(second);
    fmFonte->setObjectName(QStringLiteral("fmFonte"));
    lbl2 = namedLabel(fmFonte, QStringLiteral("lbl(2)"), QStringLiteral("Gruppo:"));
    cboGruppo = new QComboBox(fmFonte);
    cboGruppo->setObjectName(QStringLiteral("cboGruppo"));
    cmdNewGroup = namedButton(fmFonte, QStringLiteral("cmdNewGroup"), QStringLiteral("..."));
    lbl1 = namedLabel(fmFonte, QStringLiteral("lbl(1)"), QStringLiteral("Associata alla fonte:"));
    eleFonti = new QTreeWidget(fmFonte);
    eleFonti->setObjectName(QStringLiteral("eleFonti"));
    eleFonti->setHeaderLabels({QStringLiteral("Nome Fonte")});
    eleFonti->setRootIsDecorated(false);
    cmdNewFonte = namedButton(fmFonte, QStringLiteral("cmdNewFonte"), QStringLiteral("..."));
    auto* sourceLayout = new QGridLayout(fmFonte);
    sourceLayout->addWidget(lbl2, 0, 0, 1, 2);
    sourceLayout->addWidget(cboGruppo, 1, 0);
    sourceLayout->addWidget(cmdNewGroup, 1, 1);
    sourceLayout->addWidget(lbl1, 2, 0, 1, 2);
    sourceLayout->addWidget(eleFonti, 3, 0);
    sourceLayout->addWidget(cmdNewFonte, 3, 1, Qt::AlignTop);
    sourceLayout->setColumnStretch(0, 1);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(fmFonte, 1);
    secondLayout->addWidget(buildDiagram(QStringLiteral("Picture2")));
    mst->addTab(second, QStringLiteral("Seleziona la fonte"));

    cmdBack = namedButton(this, QStringLiteral("cmdBack"), QStringLiteral("&Indietro"));
    cmdOk = namedButton(this, QStringLiteral("cmdOk"), QStringLiteral("&Avanti"));
    cmdOk->setDefault(true);
    cmdOk->setEnabled(false);
    cmdAnnulla = namedButton(this, QStringLiteral("cmdAnnulla"), QStringLiteral("&Annulla"));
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
    connect(cboWebData, &QComboBox::currentIndexChanged, this, [this] { chooseWebDatabase(); });
    connect(cboGruppo, &QComboBox::currentIndexChanged, this, [this] { listSources(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { next(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(eleFonti, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!eleFonti->selectedItems().isEmpty()) {
            next();
        }
    });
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
        if (cboWebData->count() > 0) {
            cboWebData->setCurrentIndex(0);
            chooseWebDatabase();
        }
        cboWebData->setEnabled(cboWebData->count() != 1);
    } catch (...) {
    }
}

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

void frmNuovaSpecifica::translateCaptions() {
    auto text = [](QLabel* label) { return [label](const QString& t) { label->setText(t); }; };
    auto button = [](QPushButton* b) { return [b](const QString& t) { b->setText(t); }; };
    CaptionTargets targets;
    targets
        .add(QStringLiteral("frmnuovaspecifica"), [this](const QString& t) { setWindowTitle(t); })
        .add(QStringLiteral("lblsteps"), text(lblSteps));
    for (int i = 0; i < 3; ++i) {
        targets.add(QStringLiteral("lblstep%1").arg(i + 1), text(lblStep[i]));
    }
    targets
        .add(QStringLiteral("lblstep4"),
             [this](const QString& t) {
                 lblStep[3]->setText(t);
                 stepNumbers[3]->show();
             })
        .add(QStringLiteral("cmdback"), button(cmdBack))
        .add(QStringLiteral("cmdannulla"), button(cmdAnnulla))
        .add(QStringLiteral("cmdok"), button(cmdOk))
        .add(QStringLiteral("lbl(0)"), text(lbl0))
        .add(QStringLiteral("lbl(1)"), text(lbl1))
        .add(QStringLiteral("lbl(2)"), text(lbl2))
        .add(QStringLiteral("mst1"), [this](const QString& t) { mst->setTabText(0, t); })
        .add(QStringLiteral("mst2"), [this](const QString& t) { mst->setTabText(1, t); })
        .add(QStringLiteral("cmdnewfonte"), button(cmdNewFonte))
        .add(QStringLiteral("cmdnewgruppo"), button(cmdNewGroup));
    TranslateCaptions(QStringLiteral("frmnuovaspecifica"), CaptionOrder::ByObjectKey, targets);

    // The diagram's texts are those of the web-product editor.
    CaptionTargets diagram;
    auto both = [this](const char* name) {
        return [this, name](const QString& t) {
            for (QLabel* label : findChildren<QLabel*>(QString::fromLatin1(name))) {
                label->setText(QString::fromLatin1(name) == QLatin1String("lblPSync")
                                   ? QStringLiteral("\u2194 ") + t + QStringLiteral(" \u2194")
                                   : t);
            }
        };
    };
    diagram.add(QStringLiteral("lblslocdatab"), both("lblSLocDatab"))
        .add(QStringLiteral("lbldlocdatab"), both("lblDLocDatab"))
        .add(QStringLiteral("lblpsync"), both("lblPSync"));
    TranslateCaptions(QStringLiteral("frmzkdatabase"), CaptionOrder::ByObjectKey, diagram);
}

void frmNuovaSpecifica::fillGroups() {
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

void frmNuovaSpecifica::selectFromTree() {
    const QString group = SelectedTreeKey(false);
    if (!group.isEmpty()) {
        const int index = cboGruppo->findText(group, Qt::MatchFixedString);
        if (index >= 0) {
            cboGruppo->setCurrentIndex(index);
            listSources();
        }
    }
    const QString source = SelectedTreeKey(true);
    if (!source.isEmpty()) {
        for (int i = 0; i < eleFonti->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = eleFonti->topLevelItem(i);
            item->setSelected(item->text(0) == source);
            if (item->isSelected()) {
                eleFonti->setCurrentItem(item);
            }
        }
    }
}

void frmNuovaSpecifica::listSources() {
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

void frmNuovaSpecifica::chooseWebDatabase() {
    intWebDatabase_ = GetWebDatabaseNumber(cboWebData->currentText());
    glngWebDatabase = intWebDatabase_;
}

bool frmNuovaSpecifica::onSecondPage() const {
    return mst->currentIndex() == 1;
}

void frmNuovaSpecifica::showPage(int page) {
    mst->setTabVisible(page, true);
    mst->setCurrentIndex(page);
    mst->setTabVisible(1 - page, false);
    cmdBack->setVisible(page == 1);
    for (int i = 0; i < 2; ++i) {
        const QString colour = i == page ? QStringLiteral("color: #ff0000;") : QString();
        stepNumbers[i]->setStyleSheet(colour);
        lblStep[i]->setStyleSheet(colour);
    }
}

bool frmNuovaSpecifica::checkName() {
    if (const auto refusal = WebTableNameRefusal(txtNomeSpecifica->text())) {
        ShowMessage(WizardText(*refusal), refusal->style);
        if (QString::fromLatin1(refusal->key) != QLatin1String("strmsg0")) {
            txtNomeSpecifica->setText(txtNomeSpecifica->text().trimmed());
        }
        return false;
    }
    txtNomeSpecifica->setText(txtNomeSpecifica->text().trimmed());
    return true;
}

void frmNuovaSpecifica::next() {
    if (!checkName()) {
        return;
    }
    if (onSecondPage()) {
        createSync();
    } else {
        leaveFirstPage();
    }
}

void frmNuovaSpecifica::leaveFirstPage() {
    strAlias_.clear();
    const QString name = txtNomeSpecifica->text();
    if (!CheckRemoteTable(name)) {
        return;
    }
    try {
        const std::optional<int> existing = ExistingSyncWebDatabase(name);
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
        return;
    }
    showPage(1);
}

void frmNuovaSpecifica::createSync() {
    if (!gobjGruppi || gobjGruppi->Count() == 0 || cboGruppo->currentIndex() < 0) {
        ShowMessage(WizardText({"strmsg7", "Nessun gruppo selezionato", 16}), 16);
        return;
    }
    if (eleFonti->topLevelItemCount() == 0) {
        ShowMessage(WizardText({"strmsg8", "Imposta una nuova fonte per questo gruppo!", 64}), 64);
        return;
    }
    const QList<QTreeWidgetItem*> chosen = eleFonti->selectedItems();
    if (chosen.isEmpty()) {
        ShowMessage(WizardText({"strmsg9", "Devi selezionare una fonte prima di continuare!", 64}),
                    64);
        return;
    }
    const QString name = txtNomeSpecifica->text();
    const QString source = chosen.first()->text(0);
    try {
        BusyCursor busy;
        gobjGruppi->Item(cboGruppo->currentText())
            .FontiDati()
            .Item(source)
            .Specifiche()
            .Crea(name, source, kPlaceholderQuery, 0, intWebDatabase_, 0, 0, false, false, false,
                  strAlias_);
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
        return;
    }
    SpecificaName = strAlias_.isEmpty() ? name : strAlias_;
    WasCancel = false;
    accept();
}

void RunNewSyncWizard(QWidget* parent) {
    QString created;
    {
        frmNuovaSpecifica wizard(parent);
        wizard.setWindowTitle(TranslateString(
            QStringLiteral("frmnuovaspecifica"), QStringLiteral("frmnuovaspecifica"),
            QStringLiteral("1"), QStringLiteral("Crea nuova tabella")));
        wizard.exec();
        if (wizard.WasCancel) {
            return;
        }
        created = wizard.SpecificaName;
    }
    if (!OpenRegisteredSyncEditor(parent, created, true)) {
        // Cancelled (or no editor to finish it): the new sync goes again, with what the
        // editor may have made for it; the web table belongs to the site and stays.
        try {
            if (gobjGruppi) {
                FontiDati all;
                all.Init(nullptr);
                const QString source = all.IdentificaFonte(created);
                if (!source.isEmpty()) {
                    const QString group = gobjGruppi->IdentificaGruppo(source);
                    gobjGruppi->Item(group).FontiDati().Item(source).Specifiche().Elimina(created);
                }
            }
        } catch (const std::exception& error) {
            ShowMessage(ErrorBoxText(error), 16);
        }
    }
    RefreshConfiguration();
}
