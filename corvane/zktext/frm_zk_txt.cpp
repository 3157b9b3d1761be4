/*
 * Runs the dialog that maps the columns of a text file to the fields of a web table, by start and
 * end position or by field number. RunZkTextWizard fills the public fields, calls load() and shows
 * the dialog only if that succeeds; the order matters because load() reads those fields. load()
 * fills both grids, from the saved layout or else from the web table's structure, and finish()
 * reads back the chosen one and hands it to FinishZkTextSync. The sync object, the key lists and
 * the series flags are shared state that colourGrid() turns into row colours. OpenTextSyncWizard
 * adds the clean-up for a new sync that is abandoned.
 */
#include "corvane/zktext/frm_zk_txt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "corvane/ecommerce/text_folder_check.h"
#include "corvane/ecommerce/text_layout_store.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/deleted_sync_tasks.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "corvane/zktext/text_grid_colours.h"
#include "corvane/zktext/text_layout_records.h"
#include "corvane/zktext/text_sync_finish.h"

namespace {

// Grid columns: the name, the position(s), the web type and size, the key flag.
constexpr int kFixedKey = 5;
// One position column replaces the start and end pair here, so the key sits one place further left
// than in the fixed grid. The headers in buildLayoutFrame(), fillGrid() and gridRows() all rely on
// the same order: 0 name, 1 field number, 2 type, 3 size, 4 key.
constexpr int kDelimitedKey = 4;

// The four text helpers differ in the form they look under and in whether the key is a control
// caption or a "vars" message. The same key can mean different texts: strmsg1 explains the
// priority through zkMessage but titles the file dialog through txtMessage, so the helper must be
// chosen with the key.
QString txtCaption(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmtxtsync"), QLatin1String(key), QStringLiteral("1"),
                           italian);
}

QString zkCaption(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmzktxt"), QLatin1String(key), QStringLiteral("1"),
                           italian);
}

QString zkMessage(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmzktxt"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

QString txtMessage(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("frmtxtsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression. The names are not just decoration: load() finds the blue legends by object name.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* wrapped(QLabel* label) {
    label->setWordWrap(true);
    return label;
}

// A new QTableWidgetItem is editable by default. Clearing that one flag leaves a read-only cell
// selectable and enabled.
QTableWidgetItem* cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    return item;
}

// A swatch and its label: the legend of the grid's colours.
QWidget* legend(QWidget* parent, const char* name, const QColor& colour, const QString& text) {
    // The name goes on the box and not on the label, so hiding or showing the box takes the swatch
    // and its text together.
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* swatch = new QLabel(box);
    swatch->setFixedSize(14, 14);
    swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name()));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(swatch);
    auto* label = new QLabel(text, box);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return box;
}

}  // namespace

// Builds the widgets without any sync data, which arrives in load(). Apart from the grids'
// itemChanged, signals are connected at the end, so defaults set during construction do not run
// handlers that use widgets not yet created.
frmZKTxt::frmZKTxt(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZKTxt"));
    setWindowTitle(zkCaption("frmzktxt", QStringLiteral("ZK Sync")));
    lblSyncName = named(new QLabel(this), "lblSyncName");
    QFont bold = lblSyncName->font();
    bold.setBold(true);
    lblSyncName->setFont(bold);

    auto* Frame1 = named(new QGroupBox(this), "Frame1");
    lblFileAreInPath = named(
        new QLabel(zkCaption("lblfileareinpath", QStringLiteral("Il file testo si trova nella "
                                                                "cartella:"))),
        "lblFileAreInPath");
    lblFile = named(new QLabel, "lblFile");
    txtPath = named(new QLineEdit, "txtPath");
    txtPath->setMaxLength(300);
    cmdSelectPath = named(new QPushButton(QStringLiteral("...")), "cmdSelectPath");
    optColDelimited = named(new QRadioButton(txtCaption(
                                "optColDelimited", QStringLiteral("Le colonne sono delimitate"))),
                            "optColDelimited");
    optColFixed = named(
        new QRadioButton(txtCaption("optColFixed", QStringLiteral("Le colonne hanno lunghezza "
                                                                  "fissa"))),
        "optColFixed");
    optColDelimited->setChecked(true);
    chkColHeader = named(
        new QCheckBox(txtCaption("chkColHeader", QStringLiteral("La prima riga rappresenta la "
                                                                "testata della colonna"))),
        "chkColHeader");
    lblSep =
        named(new QLabel(txtCaption("lblsep", QStringLiteral("Separatore decimale:"))), "lblSep");
    cboSep = named(new QComboBox, "cboSep");
    cboSep->addItems({QStringLiteral(","), QStringLiteral(".")});
    lblDate = named(new QLabel(zkCaption("lbldate", QStringLiteral("Formato data:"))), "lblDate");
    txtDate = named(new QLineEdit(QStringLiteral("yyyy-mm-dd")), "txtDate");
    txtDate->setMaxLength(30);
    // Widgets made without a parent are adopted by Frame1 when its layout takes them. That also
    // makes the two layout radio buttons siblings, which is what makes them exclude each other.
    auto* file = new QGridLayout(Frame1);
    file->addWidget(lblFileAreInPath, 0, 0);
    file->addWidget(lblFile, 0, 1, 1, 3);
    file->addWidget(txtPath, 1, 0, 1, 3);
    file->addWidget(cmdSelectPath, 1, 3);
    file->addWidget(optColDelimited, 2, 0);
    file->addWidget(optColFixed, 2, 1);
    file->addWidget(chkColHeader, 2, 2, 1, 2);
    file->addWidget(lblSep, 3, 0);
    file->addWidget(cboSep, 3, 1);
    file->addWidget(lblDate, 3, 2);
    file->addWidget(txtDate, 3, 3);

    // Both pages are built whatever the layout, because load() fills both grids and the user may
    // switch between them. The delimited call also creates chkCustom, txtCustomSep and
    // cboDelimited, which the connections further down dereference.
    fmColFixed = buildLayoutFrame(LayoutKind::Fixed);
    fmColDelimited = buildLayoutFrame(LayoutKind::Delimited);
    fmColFixed->hide();

    fmSerie = named(new QGroupBox(this), "fmSerie");
    optExistingSeries =
        named(new QRadioButton(zkCaption("optexistingseries", QStringLiteral("Usa una serie "
                                                                             "essistente"))),
              "optExistingSeries");
    cboSeries = named(new QComboBox, "cboSeries");
    cboSeries->setEnabled(false);
    optNewSerie =
        named(new QRadioButton(zkCaption("optnewserie", QStringLiteral("Usa una nuova serie"))),
              "optNewSerie");
    optNewSerie->setChecked(true);
    txtSerie = named(new QLineEdit, "txtSerie");
    txtSerie->setMaxLength(50);
    cmdInfo = named(new QPushButton(zkCaption("cmdinfo", QStringLiteral("Informazioni su serie"))),
                    "cmdInfo");
    auto* series = new QHBoxLayout(fmSerie);
    series->addWidget(optExistingSeries);
    series->addWidget(cboSeries, 1);
    series->addWidget(optNewSerie);
    series->addWidget(txtSerie, 1);
    series->addWidget(cmdInfo);
    fmSerie->hide();

    fmSync =
        named(new QGroupBox(zkCaption("lblsett", QStringLiteral("Impostazioni")), this), "fmSync");
    auto* lblWebDatabase = named(
        new QLabel(TranslateString(QStringLiteral("frmspecifica"), QStringLiteral("lblwebdata"),
                                   QStringLiteral("1"), QStringLiteral("Database WEB:"))),
        "lblWebDatabase");
    lblDatabase = named(new QLabel, "lblDatabase");
    auto* lblPriorit = named(
        new QLabel(zkCaption("lblpriorit", QStringLiteral("Priorità dei dati:"))), "lblPriorit");
    cboPriorit = named(new QComboBox, "cboPriorit");
    cboPriorit->addItem(TranslateString(QStringLiteral("frmcartella"),
                                        QStringLiteral("cbopriorita1"), QStringLiteral("1"),
                                        QStringLiteral("Locale")));
    cboPriorit->addItem(TranslateString(QStringLiteral("frmcartella"),
                                        QStringLiteral("cbopriorita2"), QStringLiteral("1"),
                                        QStringLiteral("Remota")));
    // Adding the first item selects it automatically. Going back to -1 means that a later
    // setCurrentIndex(0) is a real change, emits the signal and fills lblExplain; starting from 0
    // it would emit nothing and leave the explanation blank.
    cboPriorit->setCurrentIndex(-1);
    lblExplain = wrapped(named(new QLabel, "lblExplain"));
    auto* settings = new QGridLayout(fmSync);
    settings->addWidget(lblWebDatabase, 0, 0);
    settings->addWidget(lblDatabase, 0, 1);
    settings->addWidget(lblPriorit, 1, 0);
    settings->addWidget(cboPriorit, 1, 1);
    settings->addWidget(lblExplain, 0, 2, 2, 1);
    settings->setColumnStretch(2, 1);

    cmdAnnulla =
        named(new QPushButton(txtCaption("cmdannulla", QStringLiteral("&Annulla"))), "cmdAnnulla");
    cmdOk = named(new QPushButton(txtCaption("cmdok2", QStringLiteral("&Termina"))), "cmdOk");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAnnulla);
    buttons->addWidget(cmdOk);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSyncName);
    layout->addWidget(Frame1);
    layout->addWidget(fmColFixed, 1);
    layout->addWidget(fmColDelimited, 1);
    layout->addWidget(fmSerie);
    layout->addWidget(fmSync);
    layout->addLayout(buttons);
    resize(800, 720);

    // Listening to one button is enough: choosing the delimited layout unchecks this one, so the
    // handler gets false and shows the other page.
    connect(optColFixed, &QRadioButton::toggled, this,
            [this](bool fixed) { showKind(fixed ? LayoutKind::Fixed : LayoutKind::Delimited); });
    // Runs for setChecked() in openSavedSync() as well as for clicks, so a stored custom separator
    // opens with the right field enabled. The combo box keeps its choice while disabled, and
    // delimitedFormat() ignores it.
    connect(chkCustom, &QCheckBox::toggled, this, [this](bool custom) {
        cboDelimited->setEnabled(!custom);
        txtCustomSep->setEnabled(custom);
        if (custom) {
            txtCustomSep->setFocus();
        }
    });
    connect(txtCustomSep, &QLineEdit::editingFinished, this, [this] { checkCustomSeparator(); });
    connect(cboPriorit, &QComboBox::currentIndexChanged, this, [this] { explainPriority(); });
    connect(cmdSelectPath, &QPushButton::clicked, this, [this] { choosePath(); });
    connect(optNewSerie, &QRadioButton::toggled, this, [this](bool newSeries) {
        cboSeries->setEnabled(!newSeries);
        txtSerie->setEnabled(newSeries);
        // A new series cannot be missing link columns, so the flag from an earlier choice is
        // dropped. The other branch takes the flag and the keys from the series selected in the
        // combo box, if there is one.
        if (newSeries) {
            blnSeriesNoLinks_ = false;
        } else {
            takeOverSeries();
        }
        // Must come last, because it recolours both grids from the flag and keys settled above.
        // With an existing series the key column is hidden: the series decides the key, not the
        // user.
        showKeyColumns(newSeries);
    });
    // activated reports picks made by the user only, so clearing and refilling the list in
    // loadSeries() does not overwrite the key flags.
    connect(cboSeries, &QComboBox::activated, this, [this] { takeOverSeries(); });
    connect(cmdInfo, &QPushButton::clicked, this, [] {
        ShowMessage(zkMessage("strhelp",
                              QStringLiteral("Ogni riga della tabella dei contatti appartiene a "
                                             "una serie. Una serie nuova prende come chiave le "
                                             "colonne che segni come chiave; una serie esistente "
                                             "usa le colonne di collegamento della sync che l'ha "
                                             "creata.")),
                    64);
    });
    // RunZkTextWizard() reads blnWasCancel and not the dialog's result code, so the flag has to be
    // set here too.
    connect(cmdAnnulla, &QPushButton::clicked, this, [this] {
        blnWasCancel = true;
        reject();
    });
    connect(cmdOk, &QPushButton::clicked, this, [this] { finish(); });
}

frmZKTxt::~frmZKTxt() = default;

// Besides returning the frame, sets the members belonging to that kind: TdbGridFixed for Fixed;
// tdbgDelimited and the separator controls for Delimited. Building a kind twice would redirect
// those members to the second copy.
QGroupBox* frmZKTxt::buildLayoutFrame(LayoutKind kind) {
    const bool fixed = kind == LayoutKind::Fixed;
    auto* frame = new QGroupBox(this);
    frame->setObjectName(fixed ? QStringLiteral("fmColFixed") : QStringLiteral("fmColDelimited"));
    auto* grid = new QTableWidget(0, fixed ? 6 : 5, frame);
    grid->setObjectName(fixed ? QStringLiteral("TdbGridFixed") : QStringLiteral("tdbgDelimited"));
    QStringList headers{txtMessage("strcol0", QStringLiteral("Nome campo Ebusiness"))};
    if (fixed) {
        headers << txtMessage("strcol1", QStringLiteral("Punto di partenza"))
                << txtMessage("strcol2", QStringLiteral("Punto di arrivo"));
    } else {
        headers << txtMessage("strcol3", QStringLiteral("Campo testo no."));
    }
    headers << zkMessage("strfieldtype", QStringLiteral("Tipo campo"))
            << zkMessage("strfieldsize", QStringLiteral("Dimensione campo"))
            << zkMessage("strkey", QStringLiteral("Chiave primaria"));
    grid->setHorizontalHeaderLabels(headers);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Hiding affects the display only: gridRows() still reads the check marks of a hidden key
    // column. showKeyColumns() reveals it for a new contacts sync.
    grid->setColumnHidden(fixed ? kFixedKey : kDelimitedKey, true);
    // A row's colour depends on its name and key flag, not on its positions, so typing a position
    // needs no recolouring. Each grid captures its own kind and recolours only itself.
    connect(grid, &QTableWidget::itemChanged, this, [this, kind](QTableWidgetItem* item) {
        if (item->column() == (kind == LayoutKind::Fixed ? kFixedKey : kDelimitedKey)) {
            colourGrid(kind);
        }
    });
    auto* layout = new QGridLayout(frame);
    layout->addWidget(named(new QLabel(txtCaption("lblGridHeader",
                                                  QStringLiteral("Colonne della tabella WEB :"))),
                            fixed ? "lblGridHeader" : "lblColDel"),
                      0, 0, 1, 3);
    layout->addWidget(grid, 1, 0, 1, 2);
    auto* help = new QVBoxLayout;
    // The key serves both as translation key and as object name, so renaming a help label also
    // changes which text is looked up.
    auto addHelp = [help](const char* key, const QString& italian) {
        help->addWidget(wrapped(named(new QLabel(txtCaption(key, italian)), key)));
    };
    if (fixed) {
        TdbGridFixed = grid;
        addHelp("lblFixDetails",
                QStringLiteral("Per ogni colonna esistente nella sorgente del file "
                               "testo devi impostare la sua lunghezza."));
        addHelp("lblFixDetails2",
                QStringLiteral("Esempio: Colonna1: Punto di partenza = 1; Punto di arrivo = 19"));
    } else {
        tdbgDelimited = grid;
        auto* lblColumns =
            named(new QLabel(txtCaption("lblcolumns", QStringLiteral("Le colonne sono delimitate "
                                                                     "da"))),
                  "lblColumns");
        cboDelimited = named(new QComboBox(frame), "cboDelimited");
        cboDelimited->addItems({QStringLiteral("Tab"), QStringLiteral(",")});
        chkCustom = named(new QCheckBox(txtCaption("chkcustom", QStringLiteral("Altro "
                                                                               "delimitatore"))),
                          "chkCustom");
        txtCustomSep = named(new QLineEdit(frame), "txtCustomSep");
        txtCustomSep->setMaxLength(1);
        txtCustomSep->setEnabled(false);
        txtCustomSep->setMaximumWidth(40);
        auto* separator = new QHBoxLayout;
        separator->addWidget(lblColumns);
        separator->addWidget(cboDelimited);
        separator->addWidget(chkCustom);
        separator->addWidget(txtCustomSep);
        separator->addStretch();
        // Below the grid, across the page: the help column is too narrow for the row.
        layout->addLayout(separator, 2, 0, 1, 3);
        addHelp("lblDetDelimited", QStringLiteral("Per ogni colonna esistente nella sorgente del "
                                                  "file testo devi impostare il suo ordine."));
        addHelp("lblDetDelimited2", QStringLiteral("Esempio: Colonna1: Campo testo no. = 1"));
    }
    // The two pages live in the same dialog, so each legend gets a name of its own. With a shared
    // name, findChild() would return just one of them.
    help->addWidget(legend(frame, fixed ? "lblRedFixed" : "lblRedDelimited", QColor(255, 0, 0),
                           txtCaption("label1", QStringLiteral("Campi obbligatori"))));
    QWidget* blue = legend(frame, fixed ? "lblBlueFixed" : "lblBlueDelimited", QColor(0, 0, 255),
                           zkCaption("lblblue", QStringLiteral("Campi di collegamento tra le "
                                                               "aziende e le persone di "
                                                               "contatto")));
    // Blue marks link fields, which matter for contacts syncs alone; load() shows this legend when
    // it finds one.
    blue->hide();
    help->addWidget(blue);
    help->addStretch();
    auto* helpPanel = new QWidget(frame);
    helpPanel->setLayout(help);
    helpPanel->setMaximumWidth(300);
    layout->addWidget(helpPanel, 1, 2);
    layout->setColumnStretch(0, 1);
    return frame;
}

// False means the dialog must not be shown: the sync name is blank or the sync cannot be opened.
// Later failures, such as an unreadable web table, show a message but still return true, so the
// dialog then opens with empty grids.
bool frmZKTxt::load() {
    if (strFile.isEmpty()) {
        blnWasCancel = true;
        return false;
    }
    // Has to exist before any grid is filled or recoloured, since colourGrid() does nothing
    // without it.
    objSpecifica_ = std::make_unique<Specifica>();
    try {
        objSpecifica_->setID_Specifica(strFile);
    } catch (const CorvaneError& error) {
        ShowMessage(error.description, 16);
        return false;
    }
    lblSyncName->setText(QStringLiteral("Sync ") + strFile);
    lblFile->setText(strFile + QStringLiteral(".txt"));
    if (IsContactsSync(*objSpecifica_)) {
        // Only a new contacts sync gets to choose its series. A reopened one still gets the blue
        // legend and the longer title below, but no series box and no visible key column.
        if (!blnWasOPen) {
            fmSerie->show();
            // Matches the "new series" button, which the constructor leaves checked: the user
            // marks the key columns until an existing series is chosen.
            showKeyColumns(true);
            loadSeries();
            // A contact person's link columns are those of its company sync.
            if (objSpecifica_->TipoSerie() == QLatin1String("P") && !strSyncPadre.isEmpty()) {
                try {
                    Specifica parent;
                    parent.setID_Specifica(strSyncPadre);
                    objSpecifica_->setLinkFieldsParent(parent.LinkFieldsParent());
                } catch (const CorvaneError& error) {
                    ShowMessage(error.description, 16);
                }
            }
        }
        // These names must match the ones given in buildLayoutFrame(). findChild() returns null
        // for an unknown name, and the result is used without a check.
        for (const char* name : {"lblBlueFixed", "lblBlueDelimited"}) {
            findChild<QWidget*>(QLatin1String(name))->show();
        }
        // For a sync X of type "C" and series 7 the Italian title reads "Sync X (aziende con la
        // seria 7)". Any type other than "C" is worded as contact persons.
        lblSyncName->setText(lblSyncName->text() + QStringLiteral(" (") +
                             (objSpecifica_->TipoSerie() != QLatin1String("C")
                                  ? zkMessage("strmsg24", QStringLiteral("persone di contatto"))
                                  : zkMessage("strmsg23", QStringLiteral("aziende"))) +
                             u' ' + zkMessage("strmsg28", QStringLiteral("con la seria")) + u' ' +
                             objSpecifica_->ContactsSerie() + u')');
    }
    // A saved layout wins. Otherwise the rows come from the web table, looked up by the sync's
    // alias if it has one and by the sync name if not. A layout that fails to load also ends up
    // here, after its message.
    if (!openSavedSync()) {
        QString error;
        const QString table =
            objSpecifica_->AliasSync().isEmpty() ? strFile : objSpecifica_->AliasSync();
        glngWebDatabase = GetWebDatabaseNumber(strWebDatabase);
        if (const auto fields = GetWebTableStruct(glngWebDatabase, table, error)) {
            webStruct_ = *fields;
            const ZkLayoutGrids grids = FillGrids(webStruct_);
            // Keys go in before the rows, because fillGrid() finishes by colouring the rows with
            // them.
            keysFixed_ = grids.keysFixed;
            keysDelimited_ = grids.keysDelimited;
            fillGrid(LayoutKind::Fixed, grids.fixed);
            fillGrid(LayoutKind::Delimited, grids.delimited);
            // The index moves from -1 to 0, which triggers explainPriority().
            cboPriorit->setCurrentIndex(0);
        } else {
            ShowMessage(
                zkMessage("strmsg4", QStringLiteral("Impossibile leggere la struttura della "
                                                    "tabella!")) +
                    u'\n' + error,
                16);
        }
    }
    lblDatabase->setText(strWebDatabase);
    return true;
}

// Returns false when there is no stored layout or loading it throws, leaving the controls
// untouched so that load() can start from the web table instead.
bool frmZKTxt::openSavedSync() {
    std::optional<ZkStoredLayout> stored;
    try {
        stored = LoadZkTextLayout(strFile);
    } catch (const CorvaneError& error) {
        ShowMessage(error.description, 16);
    }
    if (!stored) {
        return false;
    }
    cboPriorit->setCurrentIndex(stored->priority == 1 ? 1 : 0);
    // Replaces the name given by the caller with the database stored in the layout; load()
    // displays it afterwards.
    strWebDatabase = GetWebDatabaseName(stored->webDatabase);
    txtPath->setText(stored->settings.file.path);
    txtDate->setText(stored->settings.dateFormat);
    chkColHeader->setChecked(stored->settings.file.header);
    cboSep->setCurrentIndex(stored->settings.file.decimal == QLatin1String(".") ? 1 : 0);
    // If the format yields no delimiter, the separator controls keep their defaults. For a custom
    // one, the combo box is left alone and only the check box and its field are set.
    if (const auto choice = DelimiterOfFormat(stored->settings.file.format)) {
        chkCustom->setChecked(choice->custom);
        txtCustomSep->setText(choice->customSeparator);
        if (!choice->custom) {
            cboDelimited->setCurrentText(choice->delimiter);
        }
    }
    // Both lists get the stored keys, as both grids list the same columns. They are set before
    // fillGrid(), which uses them for colouring.
    keysFixed_ = stored->keys;
    keysDelimited_ = stored->keys;
    // The other layout kind shows the same columns, none of them placed.
    QList<ZkGridRow> other = stored->rows;
    for (ZkGridRow& row : other) {
        row.start = QStringLiteral("0");
        row.end = QStringLiteral("0");
    }
    // The stored rows go to the grid of their own kind and the unplaced copy to the other. With a
    // fixed layout, a column at 1 to 19 keeps those values in the fixed grid and shows field
    // number 0 in the delimited one.
    const bool fixed = stored->kind == LayoutKind::Fixed;
    fillGrid(LayoutKind::Fixed, fixed ? stored->rows : other);
    fillGrid(LayoutKind::Delimited, fixed ? other : stored->rows);
    (fixed ? optColFixed : optColDelimited)->setChecked(true);
    // Needed because the delimited button is already checked by the constructor: checking it again
    // emits no toggled signal, so the page is set directly.
    showKind(stored->kind);
    return true;
}

void frmZKTxt::loadSeries() {
    QString error;
    const auto series =
        GetContactSeries(GetWebDatabaseNumber(strWebDatabase), blnContactePersoane, error);
    // The old list is cleared only after this check, so a failed read leaves the combo box and the
    // link map as they were.
    if (!series) {
        ShowMessage(error, 16);
        return;
    }
    colSeriesLinks_.clear();
    cboSeries->clear();
    for (const ContactSeriesEntry& entry : *series) {
        colSeriesLinks_.insert(entry.code, entry.links);
        cboSeries->addItem(entry.code);
    }
    // addItem() on an empty combo box selects the first entry. Clearing the selection means no
    // series applies until the user picks one, and takeOverSeries() returns early on the blank
    // text.
    cboSeries->setCurrentIndex(-1);
}

// Makes the chosen series the source of the key for both layouts. It runs when the user picks a
// series and when the "existing series" button becomes active.
void frmZKTxt::takeOverSeries() {
    const QString code = cboSeries->currentText();
    if (code.isEmpty()) {
        return;
    }
    const QString links = colSeriesLinks_.value(code);
    // Remembered for colourGrid(), which passes it on as one of the colour rules. Links made of
    // spaces alone count as none.
    blnSeriesNoLinks_ = links.trimmed().isEmpty();
    keysFixed_ = SeriesKeyColumns(links);
    keysDelimited_ = keysFixed_;
    // The series fixes the key: flags left by an earlier choice must not survive it.
    for (const LayoutKind kind : {LayoutKind::Fixed, LayoutKind::Delimited}) {
        // Rows are read back from the grid and not rebuilt, so positions the user has already
        // typed survive. Only the key flags are recalculated.
        QList<ZkGridRow> rows = gridRows(kind);
        ReflagGridRows(keysFixed_, rows);
        fillGrid(kind, rows);
    }
}

void frmZKTxt::showKind(LayoutKind kind) {
    fmColFixed->setVisible(kind == LayoutKind::Fixed);
    fmColDelimited->setVisible(kind == LayoutKind::Delimited);
}

// Changes both grids at once, so switching the layout later shows the same state. The flag is
// stored before colouring, because colourGrid() reads it.
void frmZKTxt::showKeyColumns(bool shown) {
    keyColumnsShown_ = shown;
    TdbGridFixed->setColumnHidden(kFixedKey, !shown);
    tdbgDelimited->setColumnHidden(kDelimitedKey, !shown);
    colourGrid(LayoutKind::Fixed);
    colourGrid(LayoutKind::Delimited);
}

// Replaces the whole content of one grid, including the item objects, so pointers to earlier cells
// are no longer valid afterwards.
void frmZKTxt::fillGrid(LayoutKind kind, const QList<ZkGridRow>& rows) {
    const bool fixed = kind == LayoutKind::Fixed;
    QTableWidget* grid = fixed ? TdbGridFixed : tdbgDelimited;
    // Keeps the itemChanged handler from recolouring a half-filled grid at every key cell; a
    // single pass at the end does it. The blocker in colourGrid() nests without harm, since each
    // restores the state it found.
    const QSignalBlocker quiet(grid);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const ZkGridRow& row = rows[i];
        // The running index absorbs the extra end column: type, size and key land in 3, 4, 5 for
        // the fixed grid and in 2, 3, 4 for the delimited one.
        int column = 0;
        grid->setItem(i, column++, cell(row.name, false));
        grid->setItem(i, column++, cell(row.start, true));
        if (fixed) {
            grid->setItem(i, column++, cell(row.end, true));
        }
        grid->setItem(i, column++, cell(row.type, false));
        grid->setItem(i, column++, cell(row.size, false));
        QTableWidgetItem* key = cell(QString(), false);
        key->setFlags(key->flags() | Qt::ItemIsUserCheckable);
        key->setCheckState(row.key ? Qt::Checked : Qt::Unchecked);
        grid->setItem(i, column, key);
    }
    colourGrid(kind);
}

// The reverse of fillGrid(), with the same column order. For the delimited grid, start holds the
// field number and end stays empty. A missing cell reads as empty text, and a missing key cell as
// unchecked.
QList<ZkGridRow> frmZKTxt::gridRows(LayoutKind kind) const {
    const bool fixed = kind == LayoutKind::Fixed;
    const QTableWidget* grid = fixed ? TdbGridFixed : tdbgDelimited;
    auto text = [grid](int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    };
    QList<ZkGridRow> rows;
    for (int i = 0; i < grid->rowCount(); ++i) {
        const int keyColumn = fixed ? kFixedKey : kDelimitedKey;
        const QTableWidgetItem* key = grid->item(i, keyColumn);
        rows.append({text(i, 0), text(i, 1), fixed ? text(i, 2) : QString(), text(i, fixed ? 3 : 2),
                     text(i, fixed ? 4 : 3), key != nullptr && key->checkState() == Qt::Checked});
    }
    return rows;
}

// Works out the colour of each name from the current sync, keys and series state. Any change to
// one of those needs a new call, as nothing else updates the colours.
void frmZKTxt::colourGrid(LayoutKind kind) {
    if (!objSpecifica_) {
        return;
    }
    QTableWidget* grid = kind == LayoutKind::Fixed ? TdbGridFixed : tdbgDelimited;
    GridColourRules rules;
    rules.contactsByName = objSpecifica_->ID_Specifica() == QLatin1String("zk_contacts");
    rules.contactsByAlias = objSpecifica_->AliasSync() == QLatin1String("zk_contacts");
    rules.seriesNoLinks = blnSeriesNoLinks_;
    rules.tipoSerie = objSpecifica_->TipoSerie();
    rules.linkFieldsParent = objSpecifica_->LinkFieldsParent();
    rules.required = kind == LayoutKind::Fixed ? keysFixed_ : keysDelimited_;
    rules.keyColumnVisible = keyColumnsShown_;
    const QList<ZkGridRow> rows = gridRows(kind);
    // Setting a foreground counts as an item change, so signals are held back while the names are
    // painted.
    const QSignalBlocker quiet(grid);
    for (int i = 0; i < rows.size(); ++i) {
        // Indexed by the numeric value of ColourOfGridRow()'s result: 0 black, 1 red, 2 blue. The
        // order must follow that enumeration.
        static const QColor colours[] = {Qt::black, QColor(255, 0, 0), QColor(0, 0, 255)};
        if (QTableWidgetItem* name = grid->item(i, 0)) {
            name->setForeground(
                colours[static_cast<int>(ColourOfGridRow(rules, rows[i].name, rows[i].key))]);
        }
    }
}

// The two texts differ in one point: index 0 leaves out records added or deleted on the web, and
// index 1 leaves out modified ones as well.
void frmZKTxt::explainPriority() {
    lblExplain->setText(
        cboPriorit->currentIndex() == 0
            ? zkMessage("strmsg1",
                        QStringLiteral("La tabella Web conterrà una copia identica dei dati del "
                                       "file testo sorgente, meno i record  che sono stati "
                                       "aggiunti o cancellati su Web in un altro modo che la "
                                       "sincronizzare."))
            : zkMessage("strmsg2",
                        QStringLiteral("La tabella Web conterrà una copia identica dei dati del "
                                       "file testo sorgente, meno i record  che sono stati "
                                       "modificati, aggiunti o cancellati su Web in un altro "
                                       "modo che la sincronizzare.")));
}

void frmZKTxt::choosePath() {
    // The name filter holds just the sync's own file: for sync X it ends in "(X.txt)". A cancelled
    // dialog returns an empty string, so the present folder is passed along with the result.
    const QString chosen = QFileDialog::getOpenFileName(
        this, txtMessage("strmsg1", QStringLiteral("Seleziona cartella ")), txtPath->text(),
        txtMessage("strmsg2", QStringLiteral("File testo ")) + QStringLiteral("(") + strFile +
            QStringLiteral(".txt)"));
    txtPath->setText(FolderOfChosenFile(chosen, txtPath->text()));
}

// Warns as soon as editing ends but leaves the quote in the field; delimitedFormat() is what keeps
// it out of the format string.
void frmZKTxt::checkCustomSeparator() {
    if (txtCustomSep->text() == QLatin1String("\"")) {
        ShowMessage(
            txtMessage("strmsg4", QStringLiteral("Le virgolette doppie non sono un separatore "
                                                 "valido!")),
            64);
        txtCustomSep->setFocus();
    }
}

// Turns the separator controls into the stored format, so a custom ";" gives "Delimited(;)". The
// field takes one character at most and finish() stops on a blank one, so an empty result there
// means a double quote was typed.
QString frmZKTxt::delimitedFormat() const {
    if (!chkCustom->isChecked()) {
        return DelimitedFormat(false, QString(), cboDelimited->currentText());
    }
    const QString separator = txtCustomSep->text();
    // The file's own separator is kept as typed: "X" and "x" split a line differently.
    if (separator.size() != 1 || separator == QLatin1String("\"")) {
        return {};
    }
    return QStringLiteral("Delimited(") + separator + u')';
}

void frmZKTxt::finish() {
    // isVisible() is false while the dialog itself is not shown; the radio button settles the
    // layout in that case.
    const bool fixed = fmColFixed->isVisible() || optColFixed->isChecked();
    if (!fixed && chkCustom->isChecked() && txtCustomSep->text().isEmpty()) {
        // "Delimited()" would leave the reader without a separator.
        ShowMessage(zkMessage("strmsg29", QStringLiteral("Scrivi il carattere che separa le "
                                                         "colonne!")),
                    64);
        txtCustomSep->setFocus();
        return;
    }
    ZkTextFinish input;
    input.wasOpen = blnWasOPen;
    input.kind = fixed ? LayoutKind::Fixed : LayoutKind::Delimited;
    // Only the chosen grid is read. Positions typed into the other one are not passed on.
    input.rows = gridRows(input.kind);
    input.keys = fixed ? keysFixed_ : keysDelimited_;
    input.settings.file.path = txtPath->text();
    input.settings.file.header = chkColHeader->isChecked();
    input.settings.file.decimal =
        cboSep->currentIndex() == 0 ? QStringLiteral(",") : QStringLiteral(".");
    input.settings.file.format = fixed ? QStringLiteral("FixedLength") : delimitedFormat();
    input.settings.dateFormat = txtDate->text();
    // Both index 0 and an unset priority (-1) are stored as 0; only the second entry gives 1.
    input.priority = cboPriorit->currentIndex() == 1 ? 1 : 0;
    input.fields = webStruct_;
    input.newSeries = optNewSerie->isChecked();
    input.series = input.newSeries ? txtSerie->text() : cboSeries->currentText();
    input.syncPadre = strSyncPadre;
    // Needs the sync object that load() creates, which holds because RunZkTextWizard() shows the
    // dialog only after load() succeeds.
    const ZkFinishOutcome outcome = FinishZkTextSync(*objSpecifica_, input);
    if (!outcome.done) {
        // On failure the dialog stays open with everything as typed. The message style depends on
        // whether there is a control the user can go back to.
        ShowMessage(outcome.message, outcome.focus == FinishFocus::None ? 16 : 64);
        switch (outcome.focus) {
            case FinishFocus::Path:
                txtPath->selectAll();
                txtPath->setFocus();
                break;
            // The cast gives both branches one pointer type, because a QLineEdit pointer and a
            // QComboBox pointer do not convert to each other.
            case FinishFocus::Series:
                (input.newSeries ? static_cast<QWidget*>(txtSerie) : cboSeries)->setFocus();
                break;
            case FinishFocus::Grid: {
                QTableWidget* grid = fixed ? TdbGridFixed : tdbgDelimited;
                // The outcome's column has to be counted in the chosen grid's own layout: column 2
                // is the end position in the fixed grid but the type in the delimited one.
                grid->setCurrentCell(outcome.row, outcome.column);
                grid->setFocus();
                break;
            }
            case FinishFocus::None:
                break;
        }
        return;
    }
    // Shows the rows as they stand after FinishZkTextSync, before the flag is cleared and the
    // dialog closes.
    fillGrid(input.kind, input.rows);
    blnWasCancel = false;
    RefreshConfigurationTree();
    // accept() hides the dialog but does not leave this function; exec() returns to
    // RunZkTextWizard() only once finish() has ended, so the success message comes after the
    // dialog has gone.
    accept();
    if (outcome.created) {
        ShowMessage(TranslateString(QStringLiteral("frmspecifica"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg"),
                                    QStringLiteral("Sync creata con successo! È possibile "
                                                   "sincronizzarla dal menu")) +
                        QStringLiteral(" 'ZK Sync'"),
                    64);
    }
}

// Returns true if the wizard was not marked as cancelled. The tree is refreshed either way, even
// when load() fails and the dialog is never shown.
bool RunZkTextWizard(QWidget* parent, const QString& sync, bool wasOpen, const QString& webDatabase,
                     bool persons, const QString& syncPadre) {
    frmZKTxt wizard(parent);
    wizard.strFile = sync;
    wizard.blnWasOPen = wasOpen;
    wizard.strWebDatabase = webDatabase;
    wizard.blnContactePersoane = persons;
    wizard.strSyncPadre = syncPadre;
    if (wizard.load()) {
        wizard.exec();
    }
    RefreshConfigurationTree();
    return !wizard.blnWasCancel;
}

// Runs the wizard for a sync that has just been created and, if it is not completed, tries to
// remove that sync again. Returns true only for a completed wizard, whether or not the removal
// takes place.
bool OpenTextSyncWizard(QWidget* parent, const QString& sync, const QString& webDatabase,
                        bool persons, const QString& syncPadre) {
    if (RunZkTextWizard(parent, sync, false, webDatabase, persons, syncPadre)) {
        return true;
    }
    DeletedSyncTasks tasks;
    // A refusal keeps the sync, so only the tree is refreshed. The tasks object is passed in here
    // and used again after the deletion.
    if (!MayDropUnsavedSync(sync, tasks)) {
        RefreshConfigurationTree();
        return false;
    }
    try {
        if (gobjGruppi) {
            FontiDati all;
            all.Init(nullptr);
            // The source is found from the sync and the group from the source, because the list to
            // delete from is reached through both. An empty source means there is nothing to
            // delete.
            const QString source = all.IdentificaFonte(sync);
            if (!source.isEmpty()) {
                const QString group = gobjGruppi->IdentificaGruppo(source);
                gobjGruppi->Item(group).FontiDati().Item(source).Specifiche().Elimina(sync);
                // Comes after Elimina(), so an exception during the deletion skips it and shows
                // the error instead.
                TellDeletedSyncTasks(tasks);
            }
        }
    } catch (const std::exception& error) {
        ShowMessage(QString::fromUtf8(error.what()), 16);
    }
    RefreshConfigurationTree();
    return false;
}
