// The mapping page of the web-product sync wizard: the grids of both sides, the pairs chosen
// in the map, and the series of a contacts sync.

#include "corvane/zkeditor/zk_database_wizard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

#include "corvane/editors/editor_shell.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/help_window.h"
#include "corvane/writeback/column_map.h"
#include "corvane/zkeditor/column_type_rules.h"
#include "corvane/zkeditor/default_values.h"
#include "corvane/zkeditor/default_values_editor.h"
#include "corvane/zkeditor/table_columns.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "corvane/zkeditor/zk_database_wizard_parts.h"

using namespace zk_wizard;

// Builds and runs the page where web columns are paired with source columns or left blank.
// buildLists(), called by Next, and refresh() read the columns of both sides into webColumns_ and
// localColumns_; fillGrids() then draws them, taking the pairs from savedMap_ when it holds some
// and from the map grid otherwise. After that the map grid is the record of the pairs:
// currentMap() reads it back, and a choice made by hand passes through checkPairs(). Row i of the
// map grid stands for webColumns_[i], which autoMap() and seriesPicked() rely on.
void frmZKDatabase::buildMappingPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    lblWebCol = Named<QLabel>(page, "lblWebCol");
    lblLocCol = Named<QLabel>(page, "lblLocCol");
    lblExpl2 = Named<QLabel>(page, "lblExpl2");
    lblExpl2->setWordWrap(true);
    // The grids' names end with the sync's and the table's names: they wrap rather than widen
    // the window past its grids.
    lblWebCol->setWordWrap(true);
    lblLocCol->setWordWrap(true);
    TDBW = Grid(page, "TDBW");
    TDBL = Grid(page, "TDBL");
    TDBRel = Grid(page, "TDBRel");
    cmdAutoMapppig = Named<QPushButton>(page, "cmdAutoMapppig");
    cmdAggiorna = Named<QPushButton>(page, "cmdAggiorna");
    cmdSolo = Named<QPushButton>(page, "cmdSolo");
    // Both radio buttons get this box as their parent, and Qt makes radio buttons of one parent
    // exclusive: choosing one clears the other.
    auto* series = Named<QGroupBox>(page, "fmSeries");
    auto* seriesLayout = new QGridLayout(series);
    optExistingSeries = Named<QRadioButton>(series, "optExistingSeries");
    optNewSerie = Named<QRadioButton>(series, "optNewSerie");
    cboSeries = Named<QComboBox>(series, "cboSeries");
    txtSerie = Named<QLineEdit>(series, "txtSerie");
    lblSerie = Named<QLabel>(series, "lblSerie");
    cmdInfo = Named<QPushButton>(series, "cmdInfo");
    seriesLayout->addWidget(lblSerie, 0, 0, 1, 2);
    seriesLayout->addWidget(cmdInfo, 0, 2);
    seriesLayout->addWidget(optExistingSeries, 1, 0);
    seriesLayout->addWidget(cboSeries, 1, 1);
    seriesLayout->addWidget(optNewSerie, 2, 0);
    seriesLayout->addWidget(txtSerie, 2, 1);
    // The web table is where the rows go, the source table where they come from.
    QLabel* destination = SideLabel(page, "lblDestination0");
    QLabel* source = SideLabel(page, "lblSource0");
    grid->addWidget(lblExpl2, 0, 0, 1, 3);
    grid->addWidget(destination, 1, 0);
    grid->addWidget(source, 1, 2);
    grid->addWidget(lblWebCol, 2, 0);
    grid->addWidget(lblLocCol, 2, 2);
    grid->addWidget(TDBW, 3, 0);
    grid->addWidget(TDBRel, 3, 1);
    grid->addWidget(TDBL, 3, 2);
    auto* mapButtons = new QHBoxLayout;
    mapButtons->addWidget(cmdAggiorna);
    mapButtons->addWidget(cmdAutoMapppig);
    grid->addLayout(mapButtons, 4, 1);
    grid->addWidget(cmdSolo, 4, 2);
    grid->addWidget(series, 5, 0, 1, 3);
    // The legend of the map's colours: red the web's key, blue the links between companies
    // and their contact persons.
    const auto swatch = [page](const char* name, const QColor& colour) {
        auto* label = Named<QLabel>(page, name);
        label->setFixedSize(16, 16);
        // A label does not paint its own background by default; without this the palette colour
        // set below would not show.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, colour);
        label->setPalette(palette);
        return label;
    };
    lblRed2 = swatch("lblRed2", Qt::red);
    lblRed = Named<QLabel>(page, "lblRed");
    lblBlue2 = swatch("lblBlue2", Qt::blue);
    lblBlue = Named<QLabel>(page, "lblBlue");
    auto* legend = new QHBoxLayout;
    for (QLabel* label : {lblRed2, lblRed, lblBlue2, lblBlue}) {
        legend->addWidget(label);
    }
    legend->addStretch();
    grid->addLayout(legend, 6, 0, 1, 3);
    connect(cmdAggiorna, &QPushButton::clicked, this, [this] { refresh(); });
    connect(cmdAutoMapppig, &QPushButton::clicked, this, [this] { autoMap(); });
    connect(cmdSolo, &QPushButton::clicked, this, [this] { showDefaultValues(); });
    // One connection covers both modes: choosing a new series unchecks this button, which fires
    // toggled as well.
    connect(optExistingSeries, &QRadioButton::toggled, this, [this] { seriesModeChanged(); });
    // activated fires only when the user picks an entry, so setting the index from code, as
    // seriesPicked() does to clear a refused series, does not come back here.
    connect(cboSeries, &QComboBox::activated, this, [this] { seriesPicked(); });
    connect(cmdInfo, &QPushButton::clicked, this,
            [this] { ShowHelp(this, SeriesHelpText(), cmdInfo->text()); });
}

// Reads both structures again and lays the pairs over the web columns as they are now. For a saved
// sync this drops pairs changed in the grid since it was opened, because the saved map is loaded
// instead.
void frmZKDatabase::refresh() {
    const BusyCursor busy;
    // A saved sync gets its saved pairs back; a new one keeps the pairs chosen so far.
    QList<ColumnMapRow> pairs;
    if (opened_) {
        QString error;
        if (const auto saved = LoadSavedZkSync(syncName_, &error)) {
            pairs = saved->map;
        }
    } else {
        for (const ColumnMapRow& row : currentMap()) {
            // Blank rows are left out so that their web columns take the key mark of the freshly
            // read structure, not the old tick.
            if (!row.localColumn.isEmpty()) {
                pairs.append(row);
            }
        }
    }
    QString error;
    // When the structure cannot be read, the columns known before stay in webColumns_ and the rest
    // of the refresh works on them.
    if (const auto web = web_.structure(sync_->SyncDatabase(), ZkWebTable(*sync_), &error)) {
        webColumns_ = *web;
    } else if (!error.isEmpty()) {
        ShowMessage(error, 16);
    }
    if (const auto local =
            ReadSourceColumns(connection_, user_, password_, sourceStatement(), &error)) {
        localColumns_ = *local;
    } else {
        ShowMessage(error, 64);
    }
    // Web columns without a pair start empty, keyed as the web table is; a kept pair keeps
    // its key tick.
    QList<ColumnMapRow> map;
    for (const WebColumnInfo& w : webColumns_) {
        ColumnMapRow row{w.name, QString(), w.isKey};
        // The map is built from the web columns, so a pair whose web column is gone drops out.
        // With pairs A-x and B-y and a web table that now has A and C, the result is A-x and an
        // empty C.
        for (const ColumnMapRow& p : pairs) {
            if (p.webColumn.compare(w.name, Qt::CaseInsensitive) == 0) {
                row.localColumn = p.localColumn;
                row.isKey = p.isKey;
            }
        }
        map.append(row);
    }
    // Handing the map over through savedMap_ makes fillGrids() use it in place of what the grid
    // still shows.
    savedMap_ = map;
    fillGrids();
}

// Gets the page ready for next(), which stays on the source page when this returns false; the
// message has been shown by then. The source is read on every call, since its table, query or
// connection may have changed since the last one.
bool frmZKDatabase::buildLists() {
    QString error;
    const auto local = ReadSourceColumns(connection_, user_, password_, sourceStatement(), &error);
    if (!local) {
        ShowMessage(error, 64);
        return false;
    }
    localColumns_ = *local;
    // restoreSaved() fills both lists, so the first Next on a saved sync shows the saved web
    // columns without asking the web. fillGrids() empties savedMap_, so a later Next reads the web
    // structure again.
    if (webColumns_.isEmpty() || savedMap_.isEmpty()) {
        const auto web = web_.structure(sync_->SyncDatabase(), ZkWebTable(*sync_), &error);
        if (!web) {
            ShowMessage(error, 16);
            return false;
        }
        webColumns_ = *web;
    }
    fillGrids();
    return true;
}

// Redraws the three grids from webColumns_ and localColumns_. It takes the earlier pairs first,
// because changing the row counts and replacing the cells destroys what currentMap() would read.
void frmZKDatabase::fillGrids() {
    filling_ = true;
    // The pairs chosen so far survive a rebuild of the lists.
    QList<ColumnMapRow> previous = savedMap_.isEmpty() ? currentMap() : savedMap_;
    // The saved map serves one fill only; kept longer, it would overwrite the choices the user
    // makes in the grid at the next rebuild.
    savedMap_.clear();
    TDBW->setRowCount(static_cast<int>(webColumns_.size()));
    TDBRel->setRowCount(static_cast<int>(webColumns_.size()));
    // The blank first entry means no pair. Other methods clear a choice with index 0, so it has to
    // stay first.
    QStringList names{QString()};
    for (const LocalColumnInfo& c : localColumns_) {
        names.append(c.name);
    }
    TDBL->setRowCount(static_cast<int>(localColumns_.size()));
    for (int i = 0; i < localColumns_.size(); ++i) {
        TDBL->setItem(i, 0, Cell(localColumns_[i].name));
        TDBL->setItem(i, 1, Cell(localColumns_[i].type));
        TDBL->setItem(i, 2, Cell(QString::number(localColumns_[i].size)));
    }
    for (int i = 0; i < webColumns_.size(); ++i) {
        const WebColumnInfo& w = webColumns_[i];
        TDBW->setItem(i, 0, Cell(w.name));
        TDBW->setItem(i, 1, Cell(w.type));
        TDBW->setItem(i, 2, Cell(QString::number(w.size)));
        ColumnMapRow row{w.name, QString(), w.isKey};
        for (const ColumnMapRow& p : previous) {
            if (p.webColumn.compare(w.name, Qt::CaseInsensitive) == 0) {
                // The whole earlier row is taken, key tick included: a web key the user had
                // unticked stays unticked after the rebuild.
                row = p;
            }
        }
        auto* name = Cell(w.name);
        const bool link = w.name.startsWith(QLatin1String("tsync"), Qt::CaseInsensitive);
        if (w.isKey || link) {
            // A link column that is also part of the key is shown blue, not red.
            name->setForeground(link ? Qt::blue : Qt::red);
        }
        TDBRel->setItem(i, 0, name);
        auto* choice = new QComboBox(TDBRel);
        choice->setObjectName(QStringLiteral("cboLocColumn%1").arg(i));
        choice->addItems(names);
        // The name is matched without regard to case and shown as the source spells it. A paired
        // column the source no longer has matches nothing, and the choice stays on the blank
        // entry.
        for (const QString& n : names) {
            if (n.compare(row.localColumn, Qt::CaseInsensitive) == 0) {
                choice->setCurrentText(n);
            }
        }
        // The table takes ownership of the box and deletes the one it replaces, whose connection
        // ends with it; the row number captured below therefore belongs to this fill.
        TDBRel->setCellWidget(i, 1, choice);
        connect(choice, &QComboBox::activated, this,
                [this, i, choice] { chooseLocal(i, choice->currentText()); });
        auto* key = new QTableWidgetItem;
        // Setting exactly these flags leaves the cell tickable but neither editable nor
        // selectable.
        key->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        key->setCheckState(row.isKey ? Qt::Checked : Qt::Unchecked);
        TDBRel->setItem(i, 2, key);
    }
    fitGrids();
    filling_ = false;
}

// Runs after each fill and again from next() once the page is shown, because measurements taken on
// a hidden page may not hold.
void frmZKDatabase::fitGrids() {
    // Each grid is as wide as its columns: none of their names or values is cut.
    QTableWidget* widest = TDBW;
    for (QTableWidget* grid : {TDBW, TDBRel, TDBL}) {
        grid->resizeColumnsToContents();
        grid->setMinimumWidth(grid->horizontalHeader()->length() + 2 * grid->frameWidth() +
                              grid->verticalScrollBar()->sizeHint().width());
        if (grid->minimumWidth() > widest->minimumWidth()) {
            widest = grid;
        }
    }
    // Yet the window fits a screen of 1280 by 800 pixels, frame included, whatever the names:
    // the widest grid gives up what the window would need beyond that, and scrolls.
    constexpr int kWidestWindow = 1240;
    constexpr int kNarrowestGrid = 160;
    // Layouts cache their size hints. Without dropping them from the inside outwards, the total
    // below would still be reckoned with the old grid widths.
    TDBRel->parentWidget()->layout()->invalidate();
    pages->updateGeometry();
    layout()->invalidate();
    const int excess = layout()->totalMinimumSize().width() - kWidestWindow;
    if (excess > 0) {
        // With a needed width of 1400 the excess is 160: a widest grid of 500 goes down to 340,
        // while one of 300 stops at 160 instead of 140.
        widest->setMinimumWidth(std::max(kNarrowestGrid, widest->minimumWidth() - excess));
    }
}

// Returns one entry for each row in grid order, blank choices included, so an index into the
// result is also a grid row. Callers have to skip the blanks themselves.
QList<ColumnMapRow> frmZKDatabase::currentMap() const {
    QList<ColumnMapRow> map;
    for (int i = 0; i < TDBRel->rowCount(); ++i) {
        const auto* choice = qobject_cast<QComboBox*>(TDBRel->cellWidget(i, 1));
        map.append({TDBRel->item(i, 0) ? TDBRel->item(i, 0)->text() : QString(),
                    choice ? choice->currentText() : QString(),
                    TDBRel->item(i, 2) && TDBRel->item(i, 2)->checkState() == Qt::Checked});
    }
    return map;
}

// Sets and checks one pair; false means it was refused and the row is blank again. Setting the box
// from code does not fire activated, so this does not call itself.
bool frmZKDatabase::chooseLocal(int row, const QString& localColumn) {
    auto* choice = qobject_cast<QComboBox*>(TDBRel->cellWidget(row, 1));
    if (!choice) {
        return false;
    }
    choice->setCurrentText(localColumn);
    if (localColumn.isEmpty()) {
        return true;
    }
    const ColumnMapRow pair = currentMap().at(row);
    // Only the changed row is judged, so the user is not asked again about pairs settled earlier.
    if (!checkPairs({pair})) {
        choice->setCurrentIndex(0);
        return false;
    }
    // A column fed from the web has no default of its own any more.
    ClearDefaultValue(syncName_, localColumn);
    return true;
}

// Judges the pairs in order and stops at the first one refused, so at most one refusal is shown.
// Blank rows pass.
bool frmZKDatabase::checkPairs(const QList<ColumnMapRow>& map) {
    for (const ColumnMapRow& row : map) {
        if (row.localColumn.isEmpty()) {
            continue;
        }
        // Should a name not be found in the column lists, the pair is judged with an empty type
        // and size 0.
        ColumnFacts web{row.webColumn, {}, 0};
        ColumnFacts local{row.localColumn, {}, 0};
        for (const WebColumnInfo& w : webColumns_) {
            if (w.name.compare(row.webColumn, Qt::CaseInsensitive) == 0) {
                web = {w.name, w.type, w.size};
            }
        }
        for (const LocalColumnInfo& l : localColumns_) {
            if (l.name.compare(row.localColumn, Qt::CaseInsensitive) == 0) {
                local = {l.name, l.type, l.size, l.unsizedText};
            }
        }
        switch (JudgeColumnPair(web, local, row.isKey, cboType->currentIndex(), sourceKind_)) {
            case PairVerdict::Accepted:
                break;
            case PairVerdict::NeedsConversion:
                ShowMessage(Text("frmzkdatabase", "strmsg14",
                                 "Tipo di dati colonne diverso! Scegli una colonna con tipo "
                                 "identico oppure transforma questa collona usando query! "
                                 "Esempio: Select *,str(CollonaIntero) as Mio_Collona"),
                            64);
                return false;
            case PairVerdict::NeedsSameType:
                ShowMessage(Text("frmzkdatabase", "strmsg15",
                                 "Tipo di dati colonne diverso! Scegli una colonna con tipo "
                                 "identico!"),
                            64);
                return false;
            case PairVerdict::KeySizesDiffer:
                // Differing key sizes are the user's decision: yes goes on to the remaining pairs,
                // no refuses the map.
                if (!AskYesNo(Text("frmzkdatabase", "strmsg4",
                                   "I campi testo che compongono la chiave primaria devono avere "
                                   "la stessa dimensione!"),
                              64)) {
                    return false;
                }
                break;
        }
    }
    return true;
}

// Pairs columns of the same name, ignoring case, where the types are accepted as they stand. Rows
// without such a match keep their present choice, and no message appears for them.
void frmZKDatabase::autoMap() {
    const int current = TDBRel->currentRow();
    for (int i = 0; i < TDBRel->rowCount(); ++i) {
        const QString web = TDBRel->item(i, 0)->text();
        for (const LocalColumnInfo& l : localColumns_) {
            if (l.name.compare(web, Qt::CaseInsensitive) != 0) {
                continue;
            }
            const WebColumnInfo& w = webColumns_.at(i);
            if (JudgeColumnPair({w.name, w.type, w.size}, {l.name, l.type, l.size, l.unsizedText},
                                false, cboType->currentIndex(),
                                sourceKind_) == PairVerdict::Accepted) {
                qobject_cast<QComboBox*>(TDBRel->cellWidget(i, 1))->setCurrentText(l.name);
            }
        }
    }
    TDBRel->setCurrentCell(current, 0);
}

void frmZKDatabase::showDefaultValues() {
    const int current = TDBRel->currentRow();
    // One source column may be chosen for several web columns, hence a list of rows. The grid is
    // read at each call, so the editor sees pairs released while it is open.
    const auto rowsOf = [this](const QString& local) {
        QList<int> rows;
        for (int i = 0; i < TDBRel->rowCount(); ++i) {
            const auto* choice = qobject_cast<QComboBox*>(TDBRel->cellWidget(i, 1));
            if (choice && choice->currentText().compare(local, Qt::CaseInsensitive) == 0) {
                rows.append(i);
            }
        }
        return rows;
    };
    frmSoloPrelievo editor(
        syncName_, localColumns_,
        [rowsOf](const QString& local) { return !rowsOf(local).isEmpty(); },
        [this, rowsOf](const QString& local) {
            for (int row : rowsOf(local)) {
                qobject_cast<QComboBox*>(TDBRel->cellWidget(row, 1))->setCurrentIndex(0);
            }
        },
        this);
    editor.exec();
    TDBRel->setCurrentCell(current, 0);
    // The editor may have changed whether the default values still await review, so the button's
    // visibility is worked out again.
    cmdSolo->setVisible(offersDefaultValues(cboType->currentIndex()));
}

bool frmZKDatabase::offersDefaultValues(int type) const {
    // Default values fill the source columns the web does not feed in syncs that only bring
    // the web's rows in. A sync whose write-back waits for its default values to be saved
    // again offers them whatever its type: its own window releases it.
    return IsFetchOnly(type) || DefaultValuesAwaitReview(syncName_);
}

void frmZKDatabase::seriesModeChanged() {
    const bool existing = optExistingSeries->isChecked();
    cboSeries->setEnabled(existing);
    txtSerie->setEnabled(!existing);
    // The key of an existing series is the series'; a new series keys on the ticked columns.
    // A saved sync keeps its key: the site and its local copy identify its rows by it.
    TDBRel->setColumnHidden(2, keysKept_ || (contacts_ && existing));
    if (existing) {
        seriesPicked();
    }
}

// Puts the key of the picked series into the tick column, unless another sync already has that
// series.
void frmZKDatabase::seriesPicked() {
    const int picked = cboSeries->currentIndex();
    // Nothing picked gives index -1, for instance after a taken series was refused below.
    if (picked < 0 || picked >= series_.size()) {
        return;
    }
    try {
        if (IsSeriesTaken(series_[picked].code, persons_ ? "P" : "C", syncName_)) {
            ShowMessage(Text("frmzkdatabase", "strmsg25",
                             "Per questo serie già è stato fatto uno sync. Scegli un'altra serie "
                             "o introduci una nuova!"),
                        64);
            cboSeries->setCurrentIndex(-1);
            return;
        }
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("cboSeries_Click: ") + ErrorBoxText(error), 16);
        return;
    }
    // The flags follow the order of webColumns_, which is also the row order of the map. Ticks are
    // cleared as well as set, so nothing remains of the series picked before.
    const QList<bool> flags = SeriesKeyFlags(series_[picked].keyColumns, webColumns_);
    for (int i = 0; i < flags.size() && i < TDBRel->rowCount(); ++i) {
        TDBRel->item(i, 2)->setCheckState(flags[i] ? Qt::Checked : Qt::Unchecked);
    }
}
