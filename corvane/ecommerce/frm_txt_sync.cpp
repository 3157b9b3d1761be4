/*
 * Runs a two-page wizard that sets up syncs from text files. The first page takes the folder, the
 * group, the header option and the decimal separator; the second shows the tables found there and,
 * for each, a grid of column positions (fixed length) or column order (delimited). Choosing a
 * table loads its stored or default layout into the grid, and the save button checks and stores it
 * together with the first page's settings. Finishing builds the syncs and checks the tables.
 * RunTextSyncWizard must set the module, caption and tables before load(), and a cancelled run is
 * reported through gblnTxtSyncCancelled.
 */
#include "corvane/ecommerce/frm_txt_sync.h"
#include "corvane/ecommerce/form_controls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/text_folder_check.h"
#include "corvane/ecommerce/text_layout_store.h"
#include "corvane/ecommerce/text_sync_builder.h"
#include "corvane/ecommerce/text_wizard.h"
#include "corvane/editors/group_editor.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/web_globals.h"

namespace {

QString txtSyncCaption(const QString& key, const QString& italian) {
    return ecommerce_form::formCaption(QStringLiteral("frmtxtsync"), key, italian);
}

// Run-time messages and grid headings are looked up under "vars", apart from the captions of the
// widgets, which go through txtSyncCaption.
QString message(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("vars"), key, italian);
}

using ecommerce_form::named;

QLabel* label(const char* name, const QString& key, const QString& italian) {
    auto* l = named(new QLabel(txtSyncCaption(key, italian)), name);
    l->setWordWrap(true);
    return l;
}

// The generic data source's group, when one exists: the syncs must join it.
QString groupOfGenericSource() {
    // Walks the groups in the order of Elenco() and stops at the first one holding a generic
    // source. The result is empty both when no groups are loaded and when none has such a source;
    // load() then leaves the choice of group open.
    if (!gobjGruppi) {
        return {};
    }
    for (const QString& group : gobjGruppi->Elenco()) {
        for (const QString& source : gobjGruppi->Item(group).FontiDati().Elenco()) {
            if (gobjGruppi->Item(group).FontiDati().Item(source).IsGeneric()) {
                return group;
            }
        }
    }
    return {};
}

// Holds the function that replaces the window in tests. RunTextSyncWizard tests it for emptiness,
// so an empty one means the real wizard.
std::function<void(const QString&, const QString&, const QStringList&)>& wizardForTesting() {
    static std::function<void(const QString&, const QString&, const QStringList&)> wizard;
    return wizard;
}

}  // namespace

// Builds both pages at once and switches between them later by hiding and showing frames, so what
// was typed on one page survives a visit to the other. The data comes in later, through load().
frmTxtSync::frmTxtSync(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTxtSync"));
    setWindowTitle(
        txtSyncCaption(QStringLiteral("frmtxtsync"), QStringLiteral("Impostazione file di testo")));
    optColFixed_ =
        named(new QRadioButton(txtSyncCaption(QStringLiteral("optColFixed"),
                                              QStringLiteral("Le colonne hanno lunghezza fissa"))),
              "optColFixed");
    optColDelimited_ =
        named(new QRadioButton(txtSyncCaption(QStringLiteral("optColDelimited"),
                                              QStringLiteral("Le colonne sono delimitate"))),
              "optColDelimited");
    // Delimited is the starting kind. cmdOk_Click looks at optColFixed_ alone, so one of the two
    // buttons has to be checked before the second page opens.
    optColDelimited_->setChecked(true);
    cmdBack_ = named(
        new QPushButton(txtSyncCaption(QStringLiteral("cmdBack"), QStringLiteral("&Indietro"))),
        "cmdBack");
    cmdOk_ =
        named(new QPushButton(txtSyncCaption(QStringLiteral("cmdok"), QStringLiteral("&Avanti"))),
              "cmdOk");
    auto* cmdAnnulla = named(
        new QPushButton(txtSyncCaption(QStringLiteral("cmdannulla"), QStringLiteral("&Annulla"))),
        "cmdAnnulla");
    cmdBack_->setEnabled(false);

    // buildFirstPage stores its frame in fmFirst_ itself, so its return value is not needed here.
    // The frames must exist before the layout below takes them in.
    buildFirstPage();
    fmColFixed_ = buildLayoutFrame(LayoutKind::Fixed);
    fmColDelimited_ = buildLayoutFrame(LayoutKind::Delimited);

    auto* options = new QHBoxLayout;
    options->addWidget(optColFixed_);
    options->addWidget(optColDelimited_);
    options->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBack_);
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(fmFirst_);
    layout->addWidget(fmColFixed_);
    layout->addWidget(fmColDelimited_);
    layout->addLayout(buttons);
    // The wizard opens on the first page. These explicit hides keep the second page's widgets out
    // of sight when the dialog is shown.
    optColFixed_->hide();
    optColDelimited_->hide();
    fmColFixed_->hide();
    fmColDelimited_->hide();
    resize(720, 560);

    connect(cmdOk_, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdBack_, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] { cmdAnnulla_Click(); });
    // clicked comes from the operator and not from setChecked, so preselecting a kind in code
    // loads no table. cmdOk_Click therefore calls chooseKind itself on entering the second page.
    connect(optColFixed_, &QRadioButton::clicked, this, [this] { chooseKind(LayoutKind::Fixed); });
    connect(optColDelimited_, &QRadioButton::clicked, this,
            [this] { chooseKind(LayoutKind::Delimited); });
}

QWidget* frmTxtSync::buildFirstPage() {
    fmFirst_ = named(new QFrame, "fmFirst");
    lblGroup_ = named(new QLabel, "lblGroup");
    QFont bold = lblGroup_->font();
    bold.setBold(true);
    lblGroup_->setFont(bold);
    tvwTables_ = named(new QTreeWidget, "tvwTables");
    tvwTables_->setHeaderHidden(true);
    tvwTables_->setRootIsDecorated(false);
    txtPath_ = named(new QLineEdit, "txtPath");
    auto* cmdSelectPath = named(new QPushButton(QStringLiteral("...")), "cmdSelectPath");
    cboGroups_ = named(new QComboBox, "cboGroups");
    cmdNewGroup_ = named(new QPushButton(TranslateString(
                             QStringLiteral("frmnuovaspecifica"), QStringLiteral("cmdnewgruppo"),
                             QStringLiteral("1"), QStringLiteral("&Nuovo"))),
                         "cmdNewGroup");
    // Stays disabled until load() has looked at the groups and found none.
    cmdNewGroup_->setEnabled(false);
    lblGrup3_ = label("lblGrup3", QStringLiteral("lblGrup3"),
                      QStringLiteral("ed ad uno database generic con il nome:"));
    chkColHeader_ =
        named(new QCheckBox(txtSyncCaption(
                  QStringLiteral("chkColHeader"),
                  QStringLiteral("La prima riga rappresenta la testata della colonna"))),
              "chkColHeader");
    cboSep_ = named(new QComboBox, "cboSep");
    // The order of these entries matters: load() and saveLayout work with the index, where 0 is
    // the comma and 1 the point. Changing the order here would swap the stored separators.
    cboSep_->addItems({QStringLiteral(","), QStringLiteral(".")});

    auto* grid = new QGridLayout(fmFirst_);
    // The row counter moves on with the last widget of each grid row. For example, lblGroup_ is
    // placed with row at 0, and lblExplain2 beside it uses row++, so tvwTables_ lands in row 1.
    int row = 0;
    grid->addWidget(lblGroup_, row, 0);
    grid->addWidget(
        label("lblExplain2", QStringLiteral("lblexplain2"),
              QStringLiteral("vengono immagazzinati su WEB tramite le seguenti tabelle:")),
        row++, 1, 1, 2);
    grid->addWidget(tvwTables_, row++, 0, 1, 3);
    grid->addWidget(label("lblFileAreInPath", QStringLiteral("lblFileAreInPath"),
                          QStringLiteral("I file testo vengono localizzati sul percorso:")),
                    row++, 0, 1, 3);
    grid->addWidget(txtPath_, row, 0, 1, 2);
    grid->addWidget(cmdSelectPath, row++, 2);
    grid->addWidget(
        label("lblImportant", QStringLiteral("lblImportant"),
              QStringLiteral(
                  "ATTENZIONE! Il nome dei file testo deve essere lo stesso che per il nome "
                  "delle tabelle.")),
        row++, 0, 1, 3);
    grid->addWidget(
        label("lblGrup1", QStringLiteral("lblGrup1"),
              QStringLiteral("Per ogni file testo sul percorso di ingresso, verrà automaticamente "
                             "costruita una sync.")),
        row++, 0, 1, 3);
    grid->addWidget(label("lblGrup2", QStringLiteral("lblGrup2"),
                          QStringLiteral("Le sync faranno capo al gruppo:")),
                    row, 0);
    grid->addWidget(cboGroups_, row, 1);
    grid->addWidget(cmdNewGroup_, row++, 2);
    grid->addWidget(lblGrup3_, row++, 0, 1, 3);
    grid->addWidget(chkColHeader_, row++, 0, 1, 3);
    grid->addWidget(
        label("lblSep", QStringLiteral("lblsep"), QStringLiteral("Separatore decimale:")), row, 0);
    grid->addWidget(cboSep_, row++, 1);

    // The box is cleared and filled again from the group list after the editor returns. Adding to
    // an empty box selects its first entry, so a group is chosen as soon as one exists.
    connect(cmdNewGroup_, &QPushButton::clicked, this, [this] {
        ShowNewGroupEditor(this);
        cboGroups_->clear();
        if (gobjGruppi) {
            cboGroups_->addItems(gobjGruppi->Elenco());
        }
    });
    // The operator picks a text file, but its folder is what counts. Cancelling the file dialog
    // gives an empty string, so FolderOfChosenFile gets the present path as well, and its result
    // replaces the text of the box.
    connect(cmdSelectPath, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(
            this, message(QStringLiteral("strmsg1"), QStringLiteral("Seleziona cartella ")),
            txtPath_->text(),
            message(QStringLiteral("strmsg2"), QStringLiteral("File testo ")) +
                QStringLiteral("(*.txt)"));
        txtPath_->setText(FolderOfChosenFile(chosen, txtPath_->text()));
    });
    return fmFirst_;
}

// Builds the second page's frame for one kind: three grid columns (name, start, end) for fixed
// length, two (name, order) for delimited. It also stores the tree and grid in the members of that
// kind, so it has to run once for each before chooseKind, showTable or fillGrid can work.
QFrame* frmTxtSync::buildLayoutFrame(LayoutKind kind) {
    const bool fixed = kind == LayoutKind::Fixed;
    auto* frame = named(new QFrame, fixed ? "fmColFixed" : "fmColDelimited");
    auto* tree = named(new QTreeWidget, fixed ? "tvwFixed" : "tvwDelimited");
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    auto* grid =
        named(new QTableWidget(0, fixed ? 3 : 2), fixed ? "TdbGridFixed" : "tdbgDelimited");
    QStringList headings{message(QStringLiteral("strcol0"), QStringLiteral("Column name"))};
    if (fixed) {
        headings << message(QStringLiteral("strcol1"), QStringLiteral("Start Point"))
                 << message(QStringLiteral("strcol2"), QStringLiteral("End Point"));
    } else {
        headings << message(QStringLiteral("strcol3"), QStringLiteral("Order"));
    }
    grid->setHorizontalHeaderLabels(headings);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The number columns are as wide as their headings.
    for (int column = 1; column < grid->columnCount(); ++column) {
        grid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    grid->verticalHeader()->setDefaultSectionSize(22);
    auto* save = named(new QPushButton(txtSyncCaption(QStringLiteral("cmdSaveDelimited"),
                                                      QStringLiteral("&Salva / Aggiorna"))),
                       fixed ? "cmdSave" : "cmdSaveDelimited");
    auto* required = named(
        new QLabel(txtSyncCaption(QStringLiteral("label1"), QStringLiteral("Campi obbligatori"))),
        fixed ? "lblRequired" : "Label1");
    required->setStyleSheet(QStringLiteral("color: #ff0000"));
    auto* layout = new QGridLayout(frame);
    layout->addWidget(named(new QLabel(txtSyncCaption(QStringLiteral("lblFiles"),
                                                      QStringLiteral("File trovati :"))),
                            fixed ? "lblFiles" : "lblFilesDel"),
                      0, 0);
    layout->addWidget(
        named(new QLabel(txtSyncCaption(QStringLiteral("lblGridHeader"),
                                        QStringLiteral("Colonne della tabella WEB :"))),
              fixed ? "lblGridHeader" : "lblColDel"),
        0, 1);
    layout->addWidget(tree, 1, 0);
    layout->addWidget(grid, 1, 1);
    layout->setColumnStretch(1, 2);
    // Rows 0 and 1 hold the headings and the tree with its grid. The fixed frame then uses rows 2
    // and 3 and puts its footer in row 4; the delimited one also has the separator row, so its
    // footer goes to row 5.
    int row = 2;
    if (fixed) {
        tvwFixed_ = tree;
        TdbGridFixed_ = grid;
        layout->addWidget(
            label("lblFixDetails", QStringLiteral("lblFixDetails"),
                  QStringLiteral(
                      "Per ogni colonna esistente nella sorgente del file testo devi impostare la "
                      "sua "
                      "lunghezza. Se una colonna non è provveduta di queste impostazioni, viene "
                      "sottointeso che essa non esiste nel file testo.")),
            row++, 0, 1, 2);
        layout->addWidget(
            label(
                "lblFixDetails2", QStringLiteral("lblFixDetails2"),
                QStringLiteral("Esempio: Colonna1: Punto di partenza = 1; Punto di arrivo = 19; "
                               "Colonna2: Punto di partenza = 20; Punto di arrivo = 20; Colonna3: "
                               "Punto di partenza = 21; Punto di arrivo = 30")),
            row++, 0, 1, 2);
    } else {
        tvwDelimited_ = tree;
        tdbgDelimited_ = grid;
        cboDelimited_ = named(new QComboBox, "cboDelimited");
        cboDelimited_->addItems({QStringLiteral("Tab"), QStringLiteral(",")});
        chkCustom_ = named(new QCheckBox(txtSyncCaption(QStringLiteral("chkcustom"),
                                                        QStringLiteral("Altro delimitatore"))),
                           "chkCustom");
        txtCustomSep_ = named(new QLineEdit, "txtCustomSep");
        // A custom separator is a single character.
        txtCustomSep_->setMaxLength(1);
        txtCustomSep_->setMaximumWidth(40);
        txtCustomSep_->setEnabled(false);
        auto* separators = new QHBoxLayout;
        separators->addWidget(label("lblColumns", QStringLiteral("lblcolumns"),
                                    QStringLiteral("Le colonne sono delimitate da")));
        separators->addWidget(cboDelimited_);
        separators->addWidget(chkCustom_);
        separators->addWidget(txtCustomSep_);
        separators->addStretch();
        layout->addLayout(separators, row++, 0, 1, 2);
        layout->addWidget(label("lblDetDelimited", QStringLiteral("lblDetDelimited"),
                                QStringLiteral("Per ogni colonna esistente nella sorgente del file "
                                               "testo devi impostare il suo "
                                               "ordine. Se una colonna non è provveduta di queste "
                                               "impostazioni, viene sottointeso "
                                               "che essa non esiste nel file testo.")),
                          row++, 0, 1, 2);
        layout->addWidget(
            label("lblDetDelimited2", QStringLiteral("lblDetDelimited2"),
                  QStringLiteral(
                      "Esempio: Colonna1: Campo testo no. = 1; Colonna2: Campo testo no. = 2; "
                      "Colonna3:Campo testo no. = 0 (non esiste);Colonna4:Campo testo no. = "
                      "3")),
            row++, 0, 1, 2);
        // toggled also fires when showTable sets the box from stored settings, so the two inputs
        // are enabled and disabled correctly then too. Only one of them is open for input at a
        // time.
        connect(chkCustom_, &QCheckBox::toggled, this, [this](bool custom) {
            cboDelimited_->setEnabled(!custom);
            txtCustomSep_->setEnabled(custom);
            if (custom) {
                txtCustomSep_->setFocus();
            }
        });
    }
    auto* footer = new QHBoxLayout;
    footer->addWidget(required);
    footer->addStretch();
    footer->addWidget(save);
    layout->addLayout(footer, row, 0, 1, 2);
    // The current item can become null, for instance when a tree loses its rows, and then there is
    // no table to load. The kind is captured by value because the lambda outlives this call.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this, kind](QTreeWidgetItem* item) {
        if (item != nullptr) {
            showTable(kind, item->text(0));
        }
    });
    // Grid input is stored only by this button. cmdOk_Click passes names to BuildSyncs and nothing
    // from the grids, and opening another table replaces the rows shown.
    connect(save, &QPushButton::clicked, this, [this, kind] { saveLayout(kind); });
    return frame;
}

// The caption may carry the ampersand that marks a shortcut key, which would be out of place in a
// heading: "&Ordini" becomes "Ordini".
void frmTxtSync::setForCaption(const QString& txtSyncCaption) {
    forCaption_ = txtSyncCaption;
    forCaption_.remove(u'&');
}

// Call it once, after setForCaption and FillTablesArray and before exec(). It appends to the text
// of lblGrup3_ and adds rows to tvwTables_, so a second call would show both twice.
void frmTxtSync::load() {
    lblGrup3_->setText(lblGrup3_->text() + QStringLiteral("  ") + gstrEBusinessName);
    QString shown = forCaption_;
    // Cuts the caption at the first bracket. For "Ordini (Web)" the bracket is at index 7, left(7)
    // gives "Ordini " and the label shows "ORDINI". Without a bracket the whole caption is used.
    if (const qsizetype bracket = shown.indexOf(u'('); bracket >= 0) {
        shown = shown.left(bracket);
    }
    lblGroup_->setText(shown.trimmed().toUpper());
    for (const QString& table : arrTables_) {
        new QTreeWidgetItem(tvwTables_, {table});
    }
    cboGroups_->clear();
    if (gobjGruppi) {
        cboGroups_->addItems(gobjGruppi->Elenco());
    }
    // Without any group the syncs have nowhere to go: the operator makes one first.
    cmdNewGroup_->setEnabled(cboGroups_->count() == 0);
    try {
        // Without stored settings the path, header box and separator keep their initial state.
        if (const auto settings = LoadTextFileSettings(arrTables_)) {
            txtPath_->setText(settings->path);
            chkColHeader_->setChecked(settings->header);
            // Any stored value other than a point selects the comma at index 0.
            cboSep_->setCurrentIndex(settings->decimal == QStringLiteral(".") ? 1 : 0);
        }
        const QString owner = groupOfGenericSource();
        // MatchFixedString compares whole texts regardless of case and gives -1 when nothing
        // matches. The box is locked only when a generic source has an owner that is also listed;
        // otherwise the operator chooses freely.
        const int index = cboGroups_->findText(owner, Qt::MatchFixedString);
        if (!owner.isEmpty() && index >= 0) {
            cboGroups_->setCurrentIndex(index);
            cboGroups_->setEnabled(false);
        }
    } catch (const CorvaneError& error) {
        ShowMessage(error.source + QStringLiteral(" - ") + error.description +
                        QStringLiteral(" (") + QString::number(error.number) + u')',
                    16);
    }
}

// One button with two meanings, told apart by whether the first page is hidden: there it checks
// the input and moves on, on the second page it builds the syncs and closes. Any code that
// switches pages must keep fmFirst_ in step.
void frmTxtSync::cmdOk_Click() {
    if (!fmFirst_->isHidden()) {
        if (cboGroups_->currentText().isEmpty()) {
            ShowMessage(
                message(QStringLiteral("strmsg13"), QStringLiteral("Nessun gruppo selezionato!")),
                64);
            cboGroups_->setFocus();
            return;
        }
        // Remembered for BuildSyncs, which runs only when the second page is finished.
        strGroupIs = cboGroups_->currentText();
        // Checked at each pass from the first page, so a path changed after going back is looked
        // at again. A message from the check keeps the wizard on this page.
        const TextFolderCheck check = CheckTextFolder(txtPath_->text(), arrTables_);
        if (!check.message.isEmpty()) {
            ShowMessage(check.message, 64);
            SelectAllText(txtPath_);
            return;
        }
        fmFirst_->hide();
        optColFixed_->show();
        optColDelimited_->show();
        cmdBack_->setEnabled(true);
        for (QTreeWidget* tree : {tvwFixed_, tvwDelimited_}) {
            // The table open before is remembered by name because clear() deletes its item. If it
            // is found again, it becomes current with signals blocked, so showTable does not run
            // and unsaved grid input stays. If it is gone, the tree has no current item and
            // chooseKind opens the first table.
            const QString current = tree->currentItem() ? tree->currentItem()->text(0) : QString();
            tree->blockSignals(true);
            tree->clear();
            for (const QString& table : check.found) {
                auto* item = new QTreeWidgetItem(tree, {table});
                if (table == current) {
                    tree->setCurrentItem(item);
                }
            }
            tree->blockSignals(false);
        }
        cmdOk_->setText(TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("cmdok2"),
                                        QStringLiteral("1"), QStringLiteral("&Fine")));
        // Runs after both trees are filled and their signals are back, since it may rely on
        // currentItemChanged to load a table.
        chooseKind(optColFixed_->isChecked() ? LayoutKind::Fixed : LayoutKind::Delimited);
        return;
    }
    // Passes on the whole table list of the module, not just the tables found in the folder. If
    // CheckTables then fails, the run is marked as cancelled, though the dialog still closes as
    // accepted; the result code alone does not tell the two apart.
    BuildSyncs(Group, strGroupIs, arrTables_);
    if (!CheckTables(Group)) {
        gblnTxtSyncCancelled = true;
    }
    // Set before accept(), because closeEvent counts a close without this flag as a cancel.
    finished_ = true;
    accept();
}

// Undoes the page switch of cmdOk_Click: second page hidden, first page shown, button caption back
// to "next". Trees and grids keep their contents.
void frmTxtSync::cmdBack_Click() {
    optColFixed_->hide();
    optColDelimited_->hide();
    fmColFixed_->hide();
    fmColDelimited_->hide();
    fmFirst_->show();
    cmdBack_->setEnabled(false);
    cmdOk_->setText(txtSyncCaption(QStringLiteral("cmdok"), QStringLiteral("&Avanti")));
}

// Marks the run as cancelled. Layouts already saved with the save button are not taken back.
void frmTxtSync::cmdAnnulla_Click() {
    gblnTxtSyncCancelled = true;
    finished_ = true;
    reject();
}

void frmTxtSync::closeEvent(QCloseEvent* event) {
    // Closing the window is cancelling it: nothing the operator did not finish may run.
    if (!finished_) {
        gblnTxtSyncCancelled = true;
    }
    QDialog::closeEvent(event);
}

// Shows the frame of the chosen kind and makes sure a table is open in it. Each kind has its own
// tree, grid, keys and shown table, so switching back and forth keeps both grids as they were.
void frmTxtSync::chooseKind(LayoutKind kind) {
    const bool fixed = kind == LayoutKind::Fixed;
    fmColFixed_->setVisible(fixed);
    fmColDelimited_->setVisible(!fixed);
    QTreeWidget* tree = fixed ? tvwFixed_ : tvwDelimited_;
    // With no table found there is nothing to open, and topLevelItem(0) would be null.
    if (tree->topLevelItemCount() == 0) {
        return;
    }
    if (tree->currentItem() == nullptr) {
        // Making the first item current raises currentItemChanged, which calls showTable.
        tree->setCurrentItem(tree->topLevelItem(0));
    } else if ((fixed ? shownFixed_ : shownDelimited_).isEmpty()) {
        // A current item restored with signals blocked has raised no signal, so a grid that has
        // not shown a table yet is loaded directly.
        showTable(kind, tree->currentItem()->text(0));
    }
}

void frmTxtSync::showTable(LayoutKind kind, const QString& table) {
    const bool fixed = kind == LayoutKind::Fixed;
    // A reference to the member of this kind, so the assignment below updates it. Asking for the
    // table already shown returns early and leaves unsaved input in the grid.
    QString& shown = fixed ? shownFixed_ : shownDelimited_;
    if (shown == table) {
        return;
    }
    shown = table;
    try {
        QString createTable;
        QString createSync;
        QStringList keys;
        // Of the values this call fills in, only the keys are used here. They must be in place
        // before fillGrid, which colours the matching column names.
        ReadXMLtxtTablesForCreateHim(table, createTable, createSync, keys, true);
        (fixed ? keysFixed_ : keysDelimited_) = keys;
        const auto stored = LoadTextLayout(table, kind);
        fillGrid(kind, stored ? *stored : DefaultTextLayout(table));
        // The delimiter inputs are set only for a delimited table with a stored layout; otherwise
        // they keep what they show. With a stored custom separator, the list keeps its entry but
        // is disabled by the check box.
        if (!fixed && stored) {
            if (const auto settings = LoadTextFileSettings({table})) {
                if (const auto choice = DelimiterOfFormat(settings->format)) {
                    chkCustom_->setChecked(choice->custom);
                    txtCustomSep_->setText(choice->customSeparator);
                    if (!choice->custom) {
                        cboDelimited_->setCurrentText(choice->delimiter);
                    }
                }
            }
        }
    } catch (const CorvaneError& error) {
        ShowMessage(error.source + QStringLiteral(" - ") + error.description +
                        QStringLiteral(" (") + QString::number(error.number) + u')',
                    16);
    }
}

// Turns rows into grid cells, and gridRows reads them back, so both must agree on the columns: 0
// the name, 1 the start, 2 the end for fixed length.
void frmTxtSync::fillGrid(LayoutKind kind, const QList<LayoutRow>& rows) {
    const bool fixed = kind == LayoutKind::Fixed;
    QTableWidget* grid = fixed ? TdbGridFixed_ : tdbgDelimited_;
    const QStringList& keys = fixed ? keysFixed_ : keysDelimited_;
    // Going through zero rows deletes the old cells, so none of the former table's text or colour
    // remains.
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* name = new QTableWidgetItem(rows[i].name);
        // Names come from the table definition and are read-only; only the number columns can be
        // edited.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        for (const QString& key : keys) {
            // Key names are matched trimmed and in lower case, so " ID " marks the column "id".
            // Blank keys are skipped, as they would match a blank name. The red is the same as
            // that of the label for required fields.
            if (!key.trimmed().isEmpty() &&
                key.trimmed().toLower() == rows[i].name.trimmed().toLower()) {
                name->setForeground(QColor(255, 0, 0));
            }
        }
        grid->setItem(i, 0, name);
        // In the delimited grid, start holds the column's order number.
        grid->setItem(i, 1, new QTableWidgetItem(rows[i].start));
        if (fixed) {
            grid->setItem(i, 2, new QTableWidgetItem(rows[i].end));
        }
    }
}

// Reads the grid as it stands, without checking it. A cell without an item counts as empty text,
// and a delimited row gets an empty end.
QList<LayoutRow> frmTxtSync::gridRows(LayoutKind kind) const {
    const bool fixed = kind == LayoutKind::Fixed;
    const QTableWidget* grid = fixed ? TdbGridFixed_ : tdbgDelimited_;
    QList<LayoutRow> rows;
    for (int i = 0; i < grid->rowCount(); ++i) {
        auto text = [grid, i](int column) {
            return grid->item(i, column) ? grid->item(i, column)->text() : QString();
        };
        rows.append({text(0), text(1), fixed ? text(2) : QString()});
    }
    return rows;
}

// Joins the three separator inputs into one format text. saveLayout takes an empty result as a
// refused separator.
QString frmTxtSync::separatorFormat() {
    return DelimitedFormat(chkCustom_->isChecked(), txtCustomSep_->text(),
                           cboDelimited_->currentText());
}

// Works from cheap checks to the store: a table must be chosen, the separator valid and the rows
// accepted by ValidateLayoutGrid. Each failure shows a message and returns before anything is
// stored.
void frmTxtSync::saveLayout(LayoutKind kind) {
    const bool fixed = kind == LayoutKind::Fixed;
    QTableWidget* grid = fixed ? TdbGridFixed_ : tdbgDelimited_;
    // A cell still being typed in counts as typed.
    grid->setCurrentItem(nullptr);
    QTreeWidget* tree = fixed ? tvwFixed_ : tvwDelimited_;
    // The tree's current item names the table; the one last shown is used when nothing is current.
    const QString table = tree->currentItem() ? tree->currentItem()->text(0)
                                              : (fixed ? shownFixed_ : shownDelimited_);
    if (table.isEmpty()) {
        ShowMessage(
            message(QStringLiteral("strmsg0"), QStringLiteral("Selezionare prima una tabella!")),
            64);
        return;
    }
    // The fixed kind has a constant format, so the test for an empty one can stop only a delimited
    // layout.
    const QString format = fixed ? QStringLiteral("FixedLength") : separatorFormat();
    if (format.isEmpty()) {
        ShowMessage(message(QStringLiteral("strmsg4"),
                            QStringLiteral("Le virgolette doppie non sono un separatore "
                                           "valido!")),
                    64);
        txtCustomSep_->setFocus();
        return;
    }
    QList<LayoutRow> rows = gridRows(kind);
    const LayoutCheck check = ValidateLayoutGrid(rows, kind, fixed ? keysFixed_ : keysDelimited_);
    if (!check.passed) {
        ShowMessage(check.message, 64);
        // A negative row means that the message belongs to no single cell, so the cursor is left
        // alone.
        if (check.row >= 0) {
            grid->setCurrentCell(check.row, check.column);
        }
        return;
    }
    // Puts the checked rows back into the grid, so it shows the same rows that are handed to the
    // store next.
    fillGrid(kind, rows);
    // Path, header and decimal separator come from the hidden first page and are stored with this
    // table. A change made there later reaches the table only when it is saved again.
    const TextFileSettings settings{
        txtPath_->text(), chkColHeader_->isChecked(),
        cboSep_->currentIndex() == 0 ? QStringLiteral(",") : QStringLiteral("."), format};
    QString error;
    if (!StoreTextLayout(table, kind, rows, settings, error)) {
        ShowMessage(QStringLiteral("frmTxtSync - ") + error, 16);
    }
}

// The wizard lives on the stack for the length of exec(), so its outcome has to leave through
// globals. load() comes after the caption and tables because it reads both. A registered test
// function gets the same three arguments, and no window is made.
void RunTextSyncWizard(const QString& module, const QString& txtSyncCaption,
                       const QStringList& tables) {
    if (wizardForTesting()) {
        wizardForTesting()(module, txtSyncCaption, tables);
        return;
    }
    frmTxtSync wizard;
    wizard.Group = module;
    wizard.setForCaption(txtSyncCaption);
    wizard.FillTablesArray(tables);
    wizard.load();
    wizard.exec();
}

// Registers the replacement for the wizard; passing an empty function brings the real window back.
void SetTextSyncWizardForTesting(
    std::function<void(const QString& module, const QString& txtSyncCaption,
                       const QStringList& tables)>
        wizard) {
    wizardForTesting() = std::move(wizard);
}
