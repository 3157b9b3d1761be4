/*
 * Shows the selection table in a modal grid where the operator ticks rows and then confirms or
 * cancels. A model over the table turns the stored SyncDove value into a check box and the status
 * code into a translated word, and turns a click back into the stored value. Single ticks go
 * through that model, while the two select buttons update the table by SQL and reload the grid.
 * Ticks reach the table as they are made and cancelling does not take them back, so the caller has
 * to go by the returned confirmation.
 */
#include "corvane/writeback/row_selection_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/writeback/row_selection.h"
#include "platform/ado/connection.h"

namespace {

// The selection table with the tick as a check box in its first column and the web status
// as its translated text in the second; every other column is read-only.
class SelectionModel : public QSqlTableModel {
  public:
    using QSqlTableModel::QSqlTableModel;

    // The stored values are read through EditRole, which this override passes on untouched; only
    // what the grid shows is changed.
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() == 0) {
            if (role == Qt::CheckStateRole) {
                return isTicked(QSqlTableModel::data(index, Qt::EditRole)) ? Qt::Checked
                                                                           : Qt::Unchecked;
            }
            // Without this the raw "Rem" or "Non" would stand beside the check box.
            if (role == Qt::DisplayRole) {
                return {};
            }
        }
        if (index.column() == 1 && role == Qt::DisplayRole) {
            return rowStatusText(QSqlTableModel::data(index, Qt::EditRole).toString());
        }
        return QSqlTableModel::data(index, role);
    }

    // A click arrives as a CheckStateRole value, but the base model stores only EditRole, so the
    // state is translated first: Checked becomes "Rem", anything else "Non". Every other column or
    // role is refused, which keeps the rest of the row read-only.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (index.column() == 0 && role == Qt::CheckStateRole) {
            return QSqlTableModel::setData(index, syncDoveFor(value.toInt() == Qt::Checked),
                                           Qt::EditRole);
        }
        return false;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0) {
            // Editable for the model's own store of the tick; the view opens no editor.
            f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
        }
        return f;
    }

    // Only the first two headings are replaced, which matches data(): the tick must be the table's
    // first column and the status its second.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            if (section == 0) {
                return selectColumnCaption();
            }
            if (section == 1) {
                return statusColumnCaption();
            }
        }
        return QSqlTableModel::headerData(section, orientation, role);
    }
};

}  // namespace

RowSelectionWindow::RowSelectionWindow(const QString& webTable, const QString& serverTable,
                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmBack"));
    setWindowTitle(frmBackCaption(QStringLiteral("frmback")));
    auto* title = new QLabel(frmBackCaption(QStringLiteral("lbltitle")), this);
    title->setWordWrap(true);
    auto* names = new QHBoxLayout;
    names->addWidget(new QLabel(frmBackCaption(QStringLiteral("lblweb")), this));
    auto* web = new QLabel(webTable, this);
    web->setObjectName(QStringLiteral("lblWebTable"));
    names->addWidget(web);
    names->addWidget(new QLabel(frmBackCaption(QStringLiteral("lblserver")), this));
    auto* server = new QLabel(serverTable, this);
    server->setObjectName(QStringLiteral("lblServerTable"));
    names->addWidget(server);
    names->addStretch();

    // The connection is used without a test here, so gcnnLocale must be set before the window is
    // built; showRowSelectionWindow sees to that.
    model_ = new SelectionModel(this, gcnnLocale->Database());
    // Each tick is written to the table at once, with no separate save step.
    model_->setEditStrategy(QSqlTableModel::OnFieldChange);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("TDBGrid1"));
    grid_->setModel(model_);
    // No cell opens a text editor, yet the check boxes still answer clicks, because the view
    // offers the click to its delegate before it looks at the edit triggers.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* selectAll = new QPushButton(frmBackCaption(QStringLiteral("cmdselectall")), this);
    selectAll->setObjectName(QStringLiteral("cmdSelectAll"));
    auto* deselect = new QPushButton(frmBackCaption(QStringLiteral("cmddeselect")), this);
    deselect->setObjectName(QStringLiteral("cmdDeselect"));
    auto* cancel = new QPushButton(frmBackCaption(QStringLiteral("cmdannulla")), this);
    cancel->setObjectName(QStringLiteral("cmdAnnulla"));
    proceed_ = new QPushButton(frmBackCaption(QStringLiteral("cmdprocedi")), this);
    proceed_->setObjectName(QStringLiteral("cmdProcedi"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(deselect);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(proceed_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(names);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    setMinimumSize(minimumWindowSize());

    connect(selectAll, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(deselect, &QPushButton::clicked, this, [this] { tickAll(false); });
    // Rejecting leaves confirmed_ false, as does closing the window by its frame.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(proceed_, &QPushButton::clicked, this, &RowSelectionWindow::proceed);
    loadGrid();
}

// Also run after a bulk tick, as the model does not notice changes made to the table by a separate
// query.
void RowSelectionWindow::loadGrid() {
    model_->setTable(selectionTableName());
    model_->select();
    // The model can load a large result in portions; fetching the rest now puts all rows in the
    // grid from the start.
    while (model_->canFetchMore()) {
        model_->fetchMore();
    }
    // Wide enough for its heading in either language.
    grid_->setColumnWidth(1, std::max(87, grid_->horizontalHeader()->sectionSizeHint(1)));
}

// Updates every row in one statement instead of going through the model row by row. A failure is
// only logged, and the reload then shows the ticks as they really are in the table.
void RowSelectionWindow::tickAll(bool tick) {
    QSqlQuery query(gcnnLocale->Database());
    if (!query.exec(
            tickAllStatement(QLatin1Char('[') + selectionTableName() + QLatin1Char(']'), tick))) {
        WriteLog(QStringLiteral("frmBack: ") + query.lastError().text());
    }
    loadGrid();
    proceed_->setFocus();
}

void RowSelectionWindow::proceed() {
    // A tick changed and not yet stored is stored before the answer counts.
    model_->submitAll();
    // Set before accept() closes the window, and nowhere else, so it tells a confirmation from
    // every other way out.
    confirmed_ = true;
    accept();
}

// A size below the minimum is corrected by a further resize, for example 400 x 100 to 413 x 137.
// The event that follows carries a size already within bounds, so it does not resize again.
void RowSelectionWindow::resizeEvent(QResizeEvent* event) {
    const QSize bounded = boundedWindowSize(event->size());
    if (bounded != event->size()) {
        resize(bounded);
    }
    QDialog::resizeEvent(event);
}

bool showRowSelectionWindow(const QString& webTable, const QString& serverTable) {
    if (!gcnnLocale) {
        return false;
    }
    RowSelectionWindow window(webTable, serverTable);
    if (window.findChild<QTableView*>() == nullptr) {
        return false;
    }
    // Blocks until the window closes; the answer is then read from the window's own flag, not from
    // the dialog's result code.
    window.exec();
    return window.confirmed();
}
