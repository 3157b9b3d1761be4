/*
 * Lets the operator pick a group and one of its data sources in a modal window and, for orders,
 * how web orders are confirmed. RunSourceChooser builds the window, passes it the request and runs
 * it. The group box drives the source list: a new group refills it through cboGruppo_Click. The OK
 * button and a double click on a source share cmdOk_Click, which writes the answer to three
 * globals before accepting, so the answer outlives the window object. A test can put its own
 * function in place of the window.
 */
#include "corvane/ecommerce/frm_select_fonte.h"
#include "corvane/ecommerce/form_controls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/source_chooser.h"
#include "corvane/ecommerce/source_chooser_rules.h"
#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/editor_shell.h"
#include "corvane/editors/group_editor.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

namespace {

QString selectCaption(const QString& key, const QString& italian) {
    return ecommerce_form::formCaption(QStringLiteral("frmselectfonte"), key, italian);
}

using ecommerce_form::named;

// A static inside a function is built at the first call, so it is ready however early a test
// registers its function. While it is empty, RunSourceChooser opens the real window.
std::function<void(const SourceChoiceRequest&)>& chooserForTesting() {
    static std::function<void(const SourceChoiceRequest&)> chooser;
    return chooser;
}

}  // namespace

frmSelectFonte::frmSelectFonte(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelectFonte"));
    setWindowTitle(TranslateString(QStringLiteral("frmfonte"), QStringLiteral("frmfonte"),
                                   QStringLiteral("1"), QStringLiteral("Fonte Dati")));
    // Kept apart from the label, so that applyCaption can join the caption to the bare text each
    // time instead of to an already extended title.
    titleText_ = selectCaption(
        QStringLiteral("lbltitle"),
        QStringLiteral("Seleziona la sorgente database (file testo) per sincronizzare:"));
    lblTitle_ = named(new QLabel(titleText_), "lblTitle");
    lblTitle_->setWordWrap(true);
    auto* lblGroup = named(
        new QLabel(selectCaption(QStringLiteral("lbl(2)"), QStringLiteral("Gruppo:"))), "lbl_2");
    cboGruppo_ = named(new QComboBox, "cboGruppo");
    auto* cmdNewGruppo = named(
        new QPushButton(selectCaption(QStringLiteral("cmdnewgruppo"), QStringLiteral("&Nuovo"))),
        "cmdNewGruppo");
    auto* optfonte =
        named(new QLabel(selectCaption(QStringLiteral("optfonte"), QStringLiteral("Fonte dati:"))),
              "optfonte");
    eleFonti_ = named(new QTreeWidget, "eleFonti");
    eleFonti_->setHeaderLabels(
        {selectCaption(QStringLiteral("elefonti"), QStringLiteral("Nome Fonte"))});
    eleFonti_->setRootIsDecorated(false);
    auto* cmdNewFonte = named(
        new QPushButton(selectCaption(QStringLiteral("cmdnewfonte"), QStringLiteral("Nuova"))),
        "cmdNewFonte");

    lblKind_ = named(new QLabel(selectCaption(QStringLiteral("lblkind"),
                                              QStringLiteral("Tipo di sincronizzazione:"))),
                     "lblKind");
    fmForOrders_ = named(new QGroupBox, "fmForOrders");
    optAskAll_ = named(new QRadioButton(selectCaption(
                           QStringLiteral("optaskall"),
                           QStringLiteral("Richiedi conferma per tutti gli ordini Web"))),
                       "optAskAll");
    optDonotaskAll_ =
        named(new QRadioButton(selectCaption(
                  QStringLiteral("optdonotaskall"),
                  QStringLiteral("Importa tutti gli ordini Web (confermati e non confermati)"))),
              "optDonotaskAll");
    optAskNotConfermate_ =
        named(new QRadioButton(selectCaption(
                  QStringLiteral("optasknotconfermate"),
                  QStringLiteral("Richiedi conferma solo per gli ordini Web non confermati"))),
              "optAskNotConfermate");
    optNone_ = named(
        new QRadioButton(selectCaption(QStringLiteral("optnone"),
                                       QStringLiteral("Non sincronizzare indietro sul server"))),
        "optNone");
    // The radio buttons end up with the group box as their common parent, which makes them
    // exclusive. One is checked from here on, so selectedCode has a choice to report even while
    // the options are hidden.
    optAskAll_->setChecked(true);
    auto* options = new QVBoxLayout(fmForOrders_);
    for (QRadioButton* option : {optAskAll_, optDonotaskAll_, optAskNotConfermate_, optNone_}) {
        options->addWidget(option);
    }
    // An explicit hide outlasts the showing of the dialog, so these two stay out of sight unless
    // setOrders(true) shows them.
    lblKind_->hide();
    fmForOrders_->hide();

    auto* cmdOk = named(
        new QPushButton(selectCaption(QStringLiteral("cmdok"), QStringLiteral("&Sincronizza"))),
        "cmdOk");
    auto* cmdAnnulla = named(
        new QPushButton(selectCaption(QStringLiteral("cmdannulla"), QStringLiteral("&Annulla"))),
        "cmdAnnulla");

    auto* grid = new QGridLayout;
    grid->addWidget(lblGroup, 0, 0);
    grid->addWidget(cboGruppo_, 1, 0);
    grid->addWidget(cmdNewGruppo, 1, 1);
    grid->addWidget(optfonte, 2, 0);
    grid->addWidget(eleFonti_, 3, 0);
    grid->addWidget(cmdNewFonte, 3, 1, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle_);
    layout->addLayout(grid);
    layout->addWidget(lblKind_);
    layout->addWidget(fmForOrders_);
    layout->addLayout(buttons);
    resize(460, 320);

    connect(cboGruppo_, &QComboBox::currentIndexChanged, this, [this] { cboGruppo_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { cmdAnnulla_Click(); });
    connect(cmdNewGruppo, &QPushButton::clicked, this, [this] {
        ShowNewGroupEditor(this);
        RefillGroups();
    });
    connect(cmdNewFonte, &QPushButton::clicked, this, [this] {
        ShowNewDataSourceEditor(this);
        cboGruppo_Click();
    });
    connect(eleFonti_, &QTreeWidget::itemDoubleClicked, this, [this] { cmdOk_Click(); });

    cboGruppo_->addItems(ChooserGroups());
    // Filling the empty box already selects its first row and raises the signal, so the explicit
    // call may list the sources twice. The result is the same, as cboGruppo_Click clears the list
    // first.
    if (cboGruppo_->count() > 0) {
        cboGruppo_->setCurrentIndex(0);
        cboGruppo_Click();
    }
}

void frmSelectFonte::applyCaption() {
    lblTitle_->setText(ChooserTitle(titleText_, strCaption));
}

// Works one way: true shows the options and raises the height from 320 to 440 to make room, false
// leaves the window as it is.
void frmSelectFonte::setOrders(bool orders) {
    if (orders) {
        lblKind_->show();
        fmForOrders_->show();
        resize(width(), 440);
    }
}

void frmSelectFonte::RefillGroups() {
    // Without the block, clearing and refilling would run cboGruppo_Click for groups nobody chose.
    // Index -1 then drops the first row, which addItems selects by itself.
    cboGruppo_->blockSignals(true);
    cboGruppo_->clear();
    cboGruppo_->addItems(ChooserGroups());
    cboGruppo_->setCurrentIndex(-1);
    cboGruppo_->blockSignals(false);
    // The node selected in the configuration tree names the group and source to offer.
    const QString group = SelectedTreeKey(false);
    const QString source = SelectedTreeKey(true);
    if (!group.isEmpty()) {
        cboGruppo_->setCurrentText(group);
        cboGruppo_Click();
    }
    if (!source.isEmpty()) {
        for (int i = 0; i < eleFonti_->topLevelItemCount(); ++i) {
            eleFonti_->topLevelItem(i)->setSelected(eleFonti_->topLevelItem(i)->text(0) == source);
        }
    }
}

// The tree owns the items made with it as parent, so clear() deletes the former ones. Don't keep
// an item pointer across this call.
void frmSelectFonte::cboGruppo_Click() {
    eleFonti_->clear();
    for (const QString& source : ChooserSources(cboGruppo_->currentText())) {
        new QTreeWidgetItem(eleFonti_, {source});
    }
}

int frmSelectFonte::selectedCode() const {
    // The flags are passed in a different order from the one on screen. As they are plain
    // booleans, two swapped ones would still compile.
    return ConfirmCodeOf(optAskAll_->isChecked(), optNone_->isChecked(),
                         optAskNotConfermate_->isChecked(), optDonotaskAll_->isChecked());
}

// The refusals differ in effect: a missing group or source leaves the globals as they were, while
// a refused complete pair clears them first. An accepted pair is written before accept() closes
// the window.
void frmSelectFonte::cmdOk_Click() {
    const QList<QTreeWidgetItem*> selected = eleFonti_->selectedItems();
    const QString source = selected.isEmpty() ? QString() : selected.first()->text(0);
    const QString refusal = ChoiceRefusal(cboGruppo_->currentText(), source);
    if (cboGruppo_->currentText().trimmed().isEmpty() || source.isEmpty()) {
        // The focus goes to what is missing: the source list if a group is chosen, otherwise the
        // group box. The cast gives both branches the common type QWidget*.
        ShowMessage(refusal, 64);
        (source.isEmpty() && !cboGruppo_->currentText().trimmed().isEmpty()
             ? static_cast<QWidget*>(eleFonti_)
             : cboGruppo_)
            ->setFocus();
        return;
    }
    gstrSelectedSource.clear();
    gstrSelectedGroup.clear();
    gintOrderConfirmMode = 0;
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, 64);
        return;
    }
    gstrSelectedSource = source;
    gstrSelectedGroup = cboGruppo_->currentText();
    gintOrderConfirmMode = selectedCode();
    accept();
}

void frmSelectFonte::cmdAnnulla_Click() {
    gstrSelectedSource.clear();
    gstrSelectedGroup.clear();
    // Unlike group and source, which end up empty, the mode is written even on cancel. A code of 0
    // leaves the earlier mode standing.
    if (const int code = selectedCode(); code != 0) {
        gintOrderConfirmMode = code;
    }
    reject();
}

// Names are compared trimmed and regardless of case, so " Web " matches "WEB". The group loop runs
// to its end, so the last of several matching groups wins.
void frmSelectFonte::preset(const QString& group, const QString& source, int mode) {
    for (int i = 0; i < cboGruppo_->count(); ++i) {
        if (cboGruppo_->itemText(i).trimmed().toUpper() == group.trimmed().toUpper()) {
            cboGruppo_->setCurrentIndex(i);
        }
    }
    // Called directly because no signal comes when the wanted group was already current. The
    // sources must be listed before one can be selected.
    cboGruppo_Click();
    for (int i = 0; i < eleFonti_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = eleFonti_->topLevelItem(i);
        item->setSelected(item->text(0).trimmed().toUpper() == source.trimmed().toUpper());
    }
    switch (mode) {
        case kConfirmNone:
            optNone_->setChecked(true);
            break;
        case kConfirmNotConfirmed:
            optAskNotConfermate_->setChecked(true);
            break;
        case kImportAllWithoutConfirm:
            optDonotaskAll_->setChecked(true);
            break;
        case kConfirmAll:
            optAskAll_->setChecked(true);
            break;
        // An unknown mode keeps the button checked so far, which in a new window is optAskAll_.
        default:
            break;
    }
    // The two buttons are local to the constructor, so they are found by object name; a name
    // changed there must change here too.
    for (QWidget* locked : {static_cast<QWidget*>(cboGruppo_), static_cast<QWidget*>(eleFonti_),
                            findChild<QWidget*>(QStringLiteral("cmdNewFonte")),
                            findChild<QWidget*>(QStringLiteral("cmdNewGruppo"))}) {
        locked->setEnabled(false);
    }
}

// The order matters: strCaption is set before applyCaption reads it, and preset needs the groups
// that the constructor has listed. A registered test function receives the request instead, and no
// window is made.
void RunSourceChooser(const SourceChoiceRequest& request) {
    if (chooserForTesting()) {
        chooserForTesting()(request);
        return;
    }
    frmSelectFonte chooser;
    chooser.strCaption = request.caption;
    chooser.strGroup = request.module;
    chooser.FillTablesArray(request.tables);
    chooser.applyCaption();
    chooser.setOrders(request.orders);
    if (request.confirmOnly) {
        chooser.preset(request.group, request.source, request.mode);
    }
    chooser.exec();
}

void SetSourceChooserForTesting(std::function<void(const SourceChoiceRequest&)> chooser) {
    chooserForTesting() = std::move(chooser);
}
