/*
 * Builds the dialog that creates or edits a sync profile: four pages in a stack for general
 * settings, source, destination and field map. The constructor builds all pages first, then fills
 * the combo boxes with filling_ set, then calls the choice handlers once by hand, and finally puts
 * in the translated captions and shows the start page. Each build method creates its controls,
 * lays them out and connects them to the wizard's methods. The object names given there are also
 * the keys by which loadCaptions finds the controls, so both places must agree.
 */
#include "corvane/transfer_ui/profile_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"

namespace {

// Creates a widget with its constructor arguments first and the parent last, the order Qt's
// constructors expect. The parent owns the result. Names must be unique within the wizard, since
// findChild returns just one match.
template <typename W, typename... Args>
W* Named(QWidget* parent, const char* name, Args&&... args) {
    auto* widget = new W(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    // The literals hold accented Italian letters in UTF-8, which fromLatin1 would garble.
    return Named<QPushButton>(parent, name, QString::fromUtf8(caption));
}

QLabel* Label(QWidget* parent, const char* name, const char* caption) {
    return Named<QLabel>(parent, name, QString::fromUtf8(caption));
}

QFrame* Page(QWidget* parent, const char* name) {
    auto* page = Named<QFrame>(parent, name);
    page->setFrameShape(QFrame::StyledPanel);
    return page;
}

// A row of buttons at the right of a page's foot.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    // Has no parent yet; the page's layout takes ownership when the row is added with addLayout.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons) {
        row->addWidget(button);
    }
    return row;
}

// Starts with no rows. Editing is switched off for cell text only: a checkable cell can still be
// ticked, which the relation grid depends on.
QTableWidget* FieldGrid(QWidget* parent, const char* name, int columns) {
    auto* grid = Named<QTableWidget>(parent, name, 0, columns);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

}  // namespace

ProfileWizard::ProfileWizard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSync"));
    setWindowTitle(QStringLiteral("Sync"));
    setModal(true);
    pages_ = Named<QStackedWidget>(this, "fmPages");
    fmStart_ = buildStartPage();
    fmStep1_ = buildSourcePage();
    fmDestinationTable_ = buildDestinationPage();
    fmStep2_ = buildFieldPage();
    // The order sets the index of each page in the stack, but navigation passes the page itself to
    // showPage.
    for (QFrame* page : {fmStart_, fmStep1_, fmDestinationTable_, fmStep2_}) {
        pages_->addWidget(page);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    resize(720, 520);

    // Filling a combo box emits currentIndexChanged, and the slots are already connected. The flag
    // marks these changes as the program's own, not the operator's. All pages exist by now, so a
    // slot that does run finds its controls.
    filling_ = true;
    fillComboWithConnections();
    // The items follow the numbering of ProfileRecord::type: index 0 publishes one way, index 1
    // also syncs back to the source. Changing the order would change the meaning of the index.
    cboType_->addItem(TranslateString(
        QStringLiteral("frmspecifica"), QStringLiteral("cbotype1"), QStringLiteral("1"),
        QStringLiteral("Pubblica i dati (non sincronizzare mai indietro sul server)")));
    cboType_->addItem(TranslateString(
        QStringLiteral("frmspecifica"), QStringLiteral("cbotype3"), QStringLiteral("1"),
        QStringLiteral("Sincronizzare automaticamente indietro sul server")));
    // Same rule as for the type: index 0 lets the source win a conflict, index 1 the destination,
    // as in ProfileRecord::priority.
    cboPriorit_->addItem(TranslateString(QStringLiteral("frmsync"), QStringLiteral("priorit"),
                                         QStringLiteral("1"), QStringLiteral("Tabella sorgente")));
    cboPriorit_->addItem(TranslateString(QStringLiteral("frmsync"), QStringLiteral("priorit2"),
                                         QStringLiteral("1"),
                                         QStringLiteral("Tabella destinazione")));
    // A combo box selects its first item as soon as it is added, so index 0 is normally current
    // already and this emits no signal.
    cboPriorit_->setCurrentIndex(0);
    cboType_->setCurrentIndex(0);
    filling_ = false;
    // With the flag cleared the three handlers run once by hand, because no further signal will
    // come to bring the controls in line with the initial choices.
    priorityChosen();
    typeChosen();
    sourceKindChosen();
    // Has to follow the page building, as it looks the controls up by name.
    loadCaptions();
    showPage(fmStart_);
}

ProfileWizard::~ProfileWizard() = default;

// Looks up a message of this form by key, with the Italian text handed along as the default.
QString ProfileWizard::text(const char* key, const char* italian) const {
    return TranslateString(QStringLiteral("frmsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// Creates the page for name, direction, conflict priority and the two options. The captions here
// are provisional: loadCaptions replaces those listed in its table, so the text of cmdAnnulla
// changes from "&Annulla / Esci" to the translation of "&Annulla".
QFrame* ProfileWizard::buildStartPage() {
    QFrame* page = Page(this, "fmStart");
    txtProfile_ = Named<QLineEdit>(page, "txtProfile");
    txtProfile_->setMaxLength(150);
    cboType_ = Named<QComboBox>(page, "cboType");
    cboPriorit_ = Named<QComboBox>(page, "cboPriorit");
    label4_ = Label(page, "Label4", "Priorità dati in sincronizzazione");
    lblDescr_ = Label(page, "lblDescr", "");
    lblDescr_->setWordWrap(true);
    lblDescr_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The label starts empty; the reserved height keeps the check boxes below from moving when it
    // gets its text.
    lblDescr_->setMinimumHeight(110);
    chkImport_ = Named<QCheckBox>(
        page, "chkImport", QStringLiteral("I dati non vengono sincronizzati. Solo importati"));
    chkDelete_ = Named<QCheckBox>(
        page, "chkDelete",
        QStringLiteral("Cancella prima i dati essistenti nella tabella destinazione"));
    auto* next = Button(page, "cmdAvanti1", "A&vanti");
    auto* cancel = Button(page, "cmdAnnulla", "&Annulla / Esci");

    auto* grid = new QGridLayout;
    grid->addWidget(Label(page, "Label1", "Nome sync"), 0, 0);
    grid->addWidget(txtProfile_, 0, 1);
    grid->addWidget(Label(page, "Label8", "Tipo sync"), 1, 0);
    grid->addWidget(cboType_, 1, 1);
    grid->addWidget(label4_, 2, 0);
    grid->addWidget(cboPriorit_, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(lblDescr_);
    layout->addWidget(chkImport_);
    layout->addWidget(chkDelete_);
    layout->addStretch();
    layout->addLayout(ButtonRow({next, cancel}));

    // Connected while the combo boxes are still empty, so nothing fires until the constructor
    // fills them.
    connect(cboType_, &QComboBox::currentIndexChanged, this, [this] { typeChosen(); });
    connect(cboPriorit_, &QComboBox::currentIndexChanged, this, [this] { priorityChosen(); });
    connect(next, &QPushButton::clicked, this, [this] { nextFromStart(); });
    // Ends exec() with a rejected result; the cancel buttons of the other pages do the same.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    return page;
}

// Builds the choice of source connection and of the source kind: a table, a query or several
// tables. The three radio buttons share the page as parent, which is what makes them exclude each
// other.
QFrame* ProfileWizard::buildSourcePage() {
    QFrame* page = Page(this, "fmStep1");
    cboConns_ = Named<QComboBox>(page, "cboConns");
    auto* newSource = Button(page, "cmdNewS", "...");
    newSource->setFixedWidth(27);
    optOneTable_ =
        Named<QRadioButton>(page, "optOneTable", QStringLiteral("&Seleziona una tabella"));
    optQuery_ = Named<QRadioButton>(page, "optQuery", QStringLiteral("&Utilizza query"));
    optManyTables_ = Named<QRadioButton>(page, "optManyTables", QStringLiteral("Use many tables"));
    cboSource1_ = Named<QComboBox>(page, "cboSource1");
    label7_ = Label(page, "Label7", "Sorgente tabella");
    rtbQuery_ = Named<QTextEdit>(page, "rtbQuery");
    // Pasted text loses its formatting, so the editor holds only the plain text of the query.
    rtbQuery_->setAcceptRichText(false);
    QFont font = rtbQuery_->font();
    font.setPointSizeF(9.75);
    rtbQuery_->setFont(font);
    new SqlHighlighter(rtbQuery_->document());
    cmdCheck_ = Button(page, "cmdCheck", "&Controlla query");
    // The several-tables choice has controls that nothing fills; only their visibility
    // follows the choice of a stored profile that holds it.
    manyTablesControls_ = {Named<QListWidget>(page, "lvwTables"),
                           Label(page, "lblDefine", "Define relationship between tables"),
                           FieldGrid(page, "tdbgTablesR", 2), FieldGrid(page, "tdbgFieldsR", 2),
                           Button(page, "cmdSaveRel", "&Save")};
    auto* back = Button(page, "cmdIndietro", "&Indietro");
    auto* next = Button(page, "cmdAvanti2", "A&vanti");
    auto* cancel = Button(page, "cmdAnnulla2", "&Annulla");
    // Set before the toggled signals are connected below. Otherwise sourceKindChosen would run
    // now, while the destination and field pages do not exist yet.
    optOneTable_->setChecked(true);

    auto* connection = new QHBoxLayout;
    connection->addWidget(Label(page, "Label2", "Sorgente database"));
    connection->addWidget(cboConns_, 1);
    connection->addWidget(newSource);
    auto* table = new QHBoxLayout;
    table->addSpacing(20);
    table->addWidget(label7_);
    table->addWidget(cboSource1_, 1);
    auto* check = new QHBoxLayout;
    check->addStretch();
    check->addWidget(cmdCheck_);
    // The indices follow the order in which manyTablesControls_ was filled: list, label, tables
    // grid, fields grid, button. The list spans both rows at the left.
    auto* many = new QGridLayout;
    many->addWidget(manyTablesControls_[0], 0, 0, 2, 1);
    many->addWidget(manyTablesControls_[1], 0, 1);
    many->addWidget(manyTablesControls_[2], 1, 1);
    many->addWidget(manyTablesControls_[3], 1, 2);
    many->addWidget(manyTablesControls_[4], 0, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(connection);
    layout->addWidget(optOneTable_);
    layout->addLayout(table);
    layout->addWidget(optQuery_);
    layout->addWidget(rtbQuery_, 1);
    layout->addLayout(check);
    layout->addWidget(optManyTables_);
    layout->addLayout(many);
    layout->addStretch();
    layout->addLayout(ButtonRow({back, next, cancel}));

    // The flag tells the shared handlers which side is meant: true for the source, false for the
    // destination.
    connect(cboConns_, &QComboBox::currentIndexChanged, this, [this] { connectionChosen(true); });
    // Unlike currentIndexChanged, activated comes only from the operator and also when the same
    // entry is picked again. Picking a different entry emits both signals, so both handlers run
    // then.
    connect(cboConns_, &QComboBox::activated, this, [this] { connectionChosenAgain(true); });
    for (QRadioButton* option : {optOneTable_, optQuery_, optManyTables_}) {
        // Switching from one option to another emits toggled twice, once for the button going off
        // and once for the one going on. Only the second counts, so the handler runs once per
        // change.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                sourceKindChosen();
            }
        });
    }
    connect(cmdCheck_, &QPushButton::clicked, this, [this] { checkQuery(); });
    connect(newSource, &QPushButton::clicked, this, [this] { newConnection(); });
    // Going back only switches the page, while going forward passes through nextFromSource.
    connect(back, &QPushButton::clicked, this, [this] { showPage(fmStart_); });
    connect(next, &QPushButton::clicked, this, [this] { nextFromSource(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    return page;
}

// Builds the choice of destination connection and table, the button for creating a table and the
// list for its primary key fields. Connection signals are handled as on the source page, with
// false for the destination side.
QFrame* ProfileWizard::buildDestinationPage() {
    QFrame* page = Page(this, "fmDestinationTable");
    cboConnD_ = Named<QComboBox>(page, "cboConnD");
    cmdNewD_ = Button(page, "cmdNewD", "...");
    cmdNewD_->setFixedWidth(27);
    cboDest1_ = Named<QComboBox>(page, "cboDest1");
    cmdCreate_ = Button(page, "cmdCreate", "&Crea nuova tabella");
    label10_ = Label(page, "Label10", "Seleziona i campi facenti parte della chiave primaria.");
    lvwPKDest_ = Named<QListWidget>(page, "lvwPKDest");
    auto* back = Button(page, "cmdIndietro2", "&Indietro");
    auto* next = Button(page, "cmdAvanti3", "A&vanti");
    auto* cancel = Button(page, "cmdAnnulla3", "&Annulla");

    auto* grid = new QGridLayout;
    grid->addWidget(Label(page, "Label3", "Il database di destinazione"), 0, 0);
    grid->addWidget(cboConnD_, 0, 1);
    grid->addWidget(cmdNewD_, 0, 2);
    grid->addWidget(Label(page, "Label5", "Il tabella di destinazione"), 1, 0);
    grid->addWidget(cboDest1_, 1, 1);
    grid->addWidget(cmdCreate_, 2, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(label10_);
    layout->addWidget(lvwPKDest_, 1);
    layout->addLayout(ButtonRow({back, next, cancel}));

    connect(cboConnD_, &QComboBox::currentIndexChanged, this, [this] { connectionChosen(false); });
    connect(cboConnD_, &QComboBox::activated, this, [this] { connectionChosenAgain(false); });
    connect(cboDest1_, &QComboBox::currentIndexChanged, this, [this] { destinationTableChosen(); });
    // The same method serves the new-connection buttons of both sides and is not told which one
    // was pressed.
    connect(cmdNewD_, &QPushButton::clicked, this, [this] { newConnection(); });
    connect(cmdCreate_, &QPushButton::clicked, this, [this] { createTable(); });
    connect(back, &QPushButton::clicked, this, [this] { showPage(fmStep1_); });
    connect(next, &QPushButton::clicked, this, [this] { nextFromDestination(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    return page;
}

// Builds the two field lists and, below them, the relation grid in which each destination field is
// given its source.
QFrame* ProfileWizard::buildFieldPage() {
    QFrame* page = Page(this, "fmStep2");
    tdbgS_ = FieldGrid(page, "tdbgS", 3);
    tdbgD_ = FieldGrid(page, "tdbgD", 4);
    // Column 3 holds the key mark. It stays in the grid as data and keeps its heading, but is not
    // shown.
    tdbgD_->setColumnHidden(3, true);
    // The columns are destination field, transformation check box, table, source field and key.
    // Table and key are hidden, so the operator sees columns 0, 1 and 3; code that addresses cells
    // must count the hidden ones.
    tdbgRel_ = FieldGrid(page, "tdbgRel", 5);
    tdbgRel_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tdbgRel_->setColumnHidden(2, true);
    tdbgRel_->setColumnHidden(4, true);
    tdbgRel_->setColumnWidth(0, 170);
    tdbgRel_->setColumnWidth(1, 120);
    auto* back = Button(page, "cmdIndietro1", "&Indietro");
    auto* fine = Button(page, "cmdFine", "&Fine");
    auto* cancel = Button(page, "cmdCancel", "&Annulla");
    auto* instruction = Label(page, "lblCoresp", "");
    instruction->setWordWrap(true);

    auto* lists = new QGridLayout;
    lists->addWidget(Label(page, "Label6", "Sorgente campi"), 0, 0);
    lists->addWidget(Label(page, "Label9", "Destinazione campi"), 0, 1);
    lists->addWidget(tdbgS_, 1, 0);
    lists->addWidget(tdbgD_, 1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lists, 2);
    layout->addWidget(instruction);
    layout->addWidget(tdbgRel_, 3);
    layout->addLayout(ButtonRow({back, fine, cancel}));

    connect(tdbgRel_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires when the program writes cells, and for each column. Only a tick
        // by the operator in column 1 may pass, so code that fills this grid must set filling_
        // first.
        if (!filling_ && item->column() == 1) {
            transformationFlagChanged(item->row(), item->checkState() == Qt::Checked);
        }
    });
    connect(back, &QPushButton::clicked, this, [this] { showPage(fmDestinationTable_); });
    connect(fine, &QPushButton::clicked, this, [this] { finish(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    return page;
}

// Translates the captions by a table that ties each translation key to the object names of its
// controls. A control missing from the table, such as optManyTables, keeps the caption it was
// built with.
void ProfileWizard::loadCaptions() {
    // Object key, Italian caption, the controls that show it.
    const struct {
        const char* key;
        const char* italian;
        // One key may serve several controls: "cmdannulla3" also captions cmdCancel, and
        // "cmdindietro2" also cmdIndietro1.
        std::initializer_list<const char*> controls;
    } captions[] = {
        {"cmdannulla", "&Annulla", {"cmdAnnulla"}},
        {"cmdannulla2", "&Annulla", {"cmdAnnulla2"}},
        {"cmdannulla3", "&Annulla", {"cmdAnnulla3", "cmdCancel"}},
        {"cmdavanti1", "A&vanti", {"cmdAvanti1"}},
        {"cmdavanti2", "A&vanti", {"cmdAvanti2"}},
        {"cmdavanti3", "A&vanti", {"cmdAvanti3"}},
        {"cmdcreate", "&Crea nuova tabella", {"cmdCreate"}},
        {"cmdfine", "&Fine", {"cmdFine"}},
        {"cmdindietro", "&Indietro", {"cmdIndietro"}},
        {"cmdindietro2", "&Indietro", {"cmdIndietro2", "cmdIndietro1"}},
        {"label1", "Nome sync", {"Label1"}},
        {"label10", "Seleziona i campi facenti parte della chiave primaria.", {"Label10"}},
        {"label2", "Sorgente database", {"Label2"}},
        {"label3", "Il database di destinazione", {"Label3"}},
        {"label4", "Priorità dati in sincronizzazione:", {"Label4"}},
        {"label5", "Il tabella di destinazione", {"Label5"}},
        {"label6", "Sorgente campi", {"Label6"}},
        {"label7", "Sorgente tabella", {"Label7"}},
        {"label8", "Tipo sync", {"Label8"}},
        {"label9", "Destinazione campi", {"Label9"}},
        {"lblcoresp",
         "Per ogni campo della tabella destinazione da sincronizzare, scegli l'apposito campo "
         "della tabella (query) sorgente.",
         {"lblCoresp"}},
        {"optonetable", "&Seleziona una tabella", {"optOneTable"}},
        {"optquery", "&Utilizza query", {"optQuery"}},
        {"chkimport", "I dati non vengono sincronizzati. Solo importati.", {"chkImport"}},
        {"chkdelete", "Cancella prima I dati esistenti nella tabella destinazione.", {"chkDelete"}},
    };
    for (const auto& caption : captions) {
        const QString translated =
            TranslateString(QStringLiteral("frmsync"), QString::fromLatin1(caption.key),
                            QStringLiteral("caption"), QString::fromUtf8(caption.italian));
        for (const char* name : caption.controls) {
            // A name that matches nothing gives null, both casts below then give null too, and the
            // entry is skipped silently. A renamed control therefore keeps its built-in caption
            // without any error.
            QWidget* control = findChild<QWidget*>(QString::fromLatin1(name));
            // Labels and buttons have no common base class with setText, hence the two casts.
            // QAbstractButton covers push buttons, check boxes and radio buttons alike.
            if (auto* label = qobject_cast<QLabel*>(control)) {
                label->setText(translated);
            } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                button->setText(translated);
            }
        }
    }
    // Kept out of the table because its text is stored under another form and property than the
    // rest.
    cmdCheck_->setText(TranslateString(QStringLiteral("frmspecifica"), QStringLiteral("cmdcheckq"),
                                       QStringLiteral("1"), QStringLiteral("&Controlla query")));
    const auto heading = [](const char* key, const char* italian) {
        return TranslateString(QStringLiteral("frmsync"), QStringLiteral("grid"),
                               QString::fromLatin1(key), QString::fromUtf8(italian));
    };
    // The order is that of the columns in tdbgS_ and tdbgD_; the key heading comes last so that it
    // can be cut off.
    const QStringList fieldHeadings{heading("field", "Campo"), heading("type", "Tipo"),
                                    heading("size", "Dimensione"), heading("key", "Chiave")};
    // The source grid has three columns and gets field, type and size; the destination grid takes
    // all four, the last for its hidden key column.
    tdbgS_->setHorizontalHeaderLabels(fieldHeadings.mid(0, 3));
    tdbgD_->setHorizontalHeaderLabels(fieldHeadings);
    // Five headings in column order, with index 3 of fieldHeadings, the key, for the hidden last
    // column. The hidden columns need their entries too, or the later headings would move one
    // column to the left.
    tdbgRel_->setHorizontalHeaderLabels(
        {heading("destination", "Campo destinazione"),
         TranslateString(QStringLiteral("frmsync"), QStringLiteral("transf"),
                         QStringLiteral("caption"), QStringLiteral("Transformazione")),
         heading("table", "Tabella"), heading("source", "Campo sorgente"), fieldHeadings[3]});
}
