/*
 * Builds the field chooser's window and turns its ticks into the column list of a SELECT.
 * setTabella fills the rows, a changed tick or a button leads to rebuild(), and rebuild() stores
 * the text that ElencoTesto hands out. The flag filling_ tells the program's own ticking from the
 * operator's, so that only the latter triggers a rebuild through itemChanged.
 */
#include "corvane/editors/frm_elenco_campi.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/editors/field_chooser_list.h"
#include "corvane/editors/form_captions.h"

namespace {

const QString kForm = QStringLiteral("frmelencocampi");

}  // namespace

frmElencoCampi::frmElencoCampi(QWidget* parent)
    : QDialog(parent),
      eleCampi_(new QTreeWidget(this)),
      selectAll_(new QPushButton(this)),
      selectNone_(new QPushButton(this)),
      cmdOk_(new QPushButton(QStringLiteral("&Ok"), this)) {
    setObjectName(QStringLiteral("frmElencoCampi"));
    setModal(true);
    setWindowTitle(QStringLiteral(" Elenco campi"));
    eleCampi_->setObjectName(QStringLiteral("eleCampi"));
    eleCampi_->setRootIsDecorated(false);
    eleCampi_->setColumnCount(3);
    eleCampi_->setHeaderLabels(
        {QStringLiteral("Nome"), QStringLiteral("Tipo"), QStringLiteral("Size")});
    selectAll_->setObjectName(QStringLiteral("cmdSeleziona(0)"));
    selectAll_->setText(QStringLiteral("Seleziona tutti"));
    selectNone_->setObjectName(QStringLiteral("cmdSeleziona(1)"));
    selectNone_->setText(QStringLiteral("Nessuno"));
    // The targets are applied after the Italian texts are set, since a row replaces what stands
    // there and a key without a row leaves it.
    CaptionTargets targets;
    targets.add(kForm, [this](const QString& text) { setWindowTitle(text); })
        .add(QStringLiteral("cmdseleziona(0)"),
             [this](const QString& text) { selectAll_->setText(text); })
        .add(QStringLiteral("cmdseleziona(1)"),
             [this](const QString& text) { selectNone_->setText(text); })
        .add(QStringLiteral("elecampi1"),
             [this](const QString& text) { eleCampi_->headerItem()->setText(0, text); })
        .add(QStringLiteral("elecampi2"),
             [this](const QString& text) { eleCampi_->headerItem()->setText(1, text); });
    TranslateCaptions(kForm, CaptionOrder::AsStored, targets);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAll_);
    buttons->addWidget(selectNone_);
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(eleCampi_);
    layout->addLayout(buttons);
    resize(460, 380);
    eleCampi_->header()->resizeSection(0, 180);
    eleCampi_->header()->resizeSection(1, 150);

    connect(eleCampi_, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_) {
            rebuild();
        }
    });
    connect(selectAll_, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(selectNone_, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(cmdOk_, &QPushButton::clicked, this, [this] {
        // Rebuilt before closing, because an operator who accepts the initial ticks has caused no
        // itemChanged and no list would have been built from them.
        rebuild();
        accept();
    });
}

void frmElencoCampi::setTabella(const QList<SourceColumn>& columns, const QuoteMarks& marks) {
    // Kept for the later rebuilds, which quote names with the marks given for this table.
    marks_ = marks;
    // Ticks set here are not the operator's: the list is built only from a change of theirs.
    filling_ = true;
    eleCampi_->clear();
    for (const ChooserRow& row : ChooserRows(columns)) {
        // The item joins the tree at once, so setting its flags and check state below raises
        // itemChanged, which filling_ silences.
        auto* item = new QTreeWidgetItem(eleCampi_, {row.name, row.typeCaption, row.sizeText});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    filling_ = false;
}

void frmElencoCampi::tickAll(bool ticked) {
    // Silences itemChanged during the loop: for 30 columns the list is built once at the end
    // instead of up to 30 times.
    filling_ = true;
    for (int i = 0; i < eleCampi_->topLevelItemCount(); ++i) {
        eleCampi_->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    rebuild();
}

void frmElencoCampi::rebuild() {
    QStringList ticked;
    for (int i = 0; i < eleCampi_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = eleCampi_->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            ticked.append(item->text(0));
        }
    }
    // With Codice and Ragione sociale ticked and [ ] as marks, the text is Codice,[Ragione
    // sociale] as Ragione_sociale; with nothing ticked it is empty.
    elencoTesto_ = ColumnListText(ticked, marks_);
}
