/*
 * Runs typed SQL on a chosen data source and lists the rows in a grid. Choosing a name in the
 * combo box replaces connection_, which is null whenever the chosen source could not be opened.
 * Execution needs that connection: it first offers the text to the check for changing statements,
 * and only text that the check passes on reaches the query and the grid. A caller's initial source
 * and text wait in two strings until the first show event, so they have to be set before the
 * window is shown.
 */
#include "corvane/transfer_ui/query_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "corvane/editors/data_source_editor.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/text_colouring.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/window_commands.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer_ui/query_rules.h"

QueryWindow::QueryWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmQuery"));

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("fmTop"));
    label1_ = new QLabel(top);
    label1_->setObjectName(QStringLiteral("Label1"));
    conns_ = new QComboBox(top);
    conns_->setObjectName(QStringLiteral("cboConns"));
    conns_->setMinimumWidth(228);
    newSource_ = new QPushButton(QStringLiteral("..."), top);
    newSource_->setObjectName(QStringLiteral("cmdNewD"));
    newSource_->setFixedWidth(27);
    execute_ = new QPushButton(top);
    execute_->setObjectName(QStringLiteral("cmdExecute"));
    execute_->setMinimumWidth(192);
    auto* topRow = new QHBoxLayout(top);
    topRow->addWidget(label1_);
    topRow->addWidget(conns_);
    topRow->addWidget(newSource_);
    topRow->addStretch();
    topRow->addWidget(execute_);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("lblResize"));
    sql_ = new QTextEdit(splitter);
    sql_->setObjectName(QStringLiteral("rtbSQL"));
    // Pasted text loses its formatting here, so the only colours in the box are those of the
    // highlighter.
    sql_->setAcceptRichText(false);
    QFont font = sql_->font();
    font.setPointSizeF(9.75);
    sql_->setFont(font);
    highlighter_ = new SqlHighlighter(sql_->document());
    grid_ = new QTableWidget(splitter);
    grid_->setObjectName(QStringLiteral("MyGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSortingEnabled(true);
    splitter->setSizes({170, 295});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(splitter, 1);
    resize(747, 520);

    for (const auto key : {Qt::Key_F5, Qt::Key_F9}) {
        auto* shortcut = new QShortcut(QKeySequence(key), sql_);
        // The keys work only while the SQL box itself has the focus; pressed in the grid or the
        // combo box they run nothing.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { execute(); });
    }
    connect(execute_, &QPushButton::clicked, this, [this] { execute(); });
    // This has to be connected before the combo box is filled below. Adding names to an empty box
    // makes the first one current, and that signal is what opens the first connection, already
    // during construction.
    connect(conns_, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { selectSource(name); });
    connect(newSource_, &QPushButton::clicked, this, [this] {
        ShowNewDataSourceEditor(this);
        // The refill makes the first name current again, which goes through selectSource like a
        // choice by the operator.
        fillComboWithConn();
    });

    fillComboWithConn();
    const QString caption =
        TranslateString(QStringLiteral("frmquery"), QStringLiteral("frmquery"), QStringLiteral("1"),
                        QStringLiteral("Eseguisci &query"));
    execute_->setText(caption);
    // The ampersand marks the button's access key but would show as a plain character in a title:
    // "Eseguisci &query" becomes "Eseguisci query".
    setWindowTitle(QString(caption).remove(QLatin1Char('&')));
    label1_->setText(TranslateString(QStringLiteral("frmfonte"), QStringLiteral("frmfonte"),
                                     QStringLiteral("1"), QStringLiteral("Fonti dati")));
}

QueryWindow::~QueryWindow() = default;

void QueryWindow::fillComboWithConn() {
    conns_->clear();
    QStringList names;
    // This runs inside a constructor and a signal handler, and Qt does not support exceptions that
    // leave a handler, so a failed read ends here as a message.
    try {
        names = QueryDataSources();
    } catch (const std::exception& error) {
        ShowMessage(QStringLiteral("frmQuery - FillComboWithConn:\r\n") +
                    QString::fromUtf8(error.what()));
        return;
    }
    conns_->addItems(names);
}

void QueryWindow::selectSource(const QString& name) {
    // Clearing the combo box reports an empty name, and a refill can report the name already in
    // use; in both cases the open connection is kept.
    if (name.isEmpty() || name == sourceInUse_) {
        return;
    }
    sourceInUse_ = name;
    // The old connection goes before the new one is looked up. If a step below fails, connection_
    // stays null, and no statement can run on the previous source while the box shows another
    // name.
    connection_.reset();
    stored_ = clsConnections();
    if (!LoadStoredConnectionByName(name, stored_)) {
        ShowMessage(QStringLiteral("frmQuery - ") + name +
                    QStringLiteral(":\r\nThe stored connection of this data source is missing."));
        return;
    }
    // The connection stays local until Open succeeds, so a non-null connection_ means that it was
    // opened.
    auto connection = std::make_unique<platform::ado::Connection>();
    if (!connection->Open(stored_.strConnect, stored_.strUser, stored_.strPass)) {
        ShowMessage(QStringLiteral("frmQuery - ") + name + QStringLiteral(":\r\n") +
                    connection->LastError());
        return;
    }
    connection_ = std::move(connection);
}

void QueryWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events come again each time the window is hidden and shown, and the flag keeps a later
    // one from overwriting what the operator has typed or chosen since.
    if (activated_) {
        return;
    }
    activated_ = true;
    // A requested name that is not in the list gives -1 and leaves the first source selected.
    if (!requestedSource_.isEmpty() && conns_->findText(requestedSource_) >= 0) {
        conns_->setCurrentText(requestedSource_);
    }
    if (!requestedText_.isEmpty()) {
        sql_->setPlainText(requestedText_);
    }
}

// Returns true only when the text changes no rows and the caller should go on to run it as a
// query. False means that the statement has been dealt with here, whether it was kept, declined or
// failed, so running it again would be wrong. connection_ must not be null.
bool QueryWindow::acceptModifications(const QString& sql) {
    if (!ChangesRows(sql)) {
        return true;
    }
    QString error;
    if (!RunChangingStatement(
            *connection_, sql,
            [](const QString& prompt) { return AskYesNo(prompt, 64 + kNoByDefault); }, &error)) {
        ShowMessage(QStringLiteral("AcceptModifications:\r\n") + error, 16);
    }
    return false;
}

void QueryWindow::execute() {
    BusyCursor wait;
    const QString sql = sql_->toPlainText();
    if (!connection_) {
        ShowMessage(QStringLiteral("frmQuery - Execute error:\r\nNo data source is open."));
        sql_->setFocus();
        return;
    }
    if (!acceptModifications(sql)) {
        return;
    }
    QueryResult result;
    QString error;
    if (!RunQuery(*connection_, sql, result, &error)) {
        ShowMessage(QStringLiteral("frmQuery - Execute error:\r\n") + error);
        sql_->setFocus();
        return;
    }
    // With sorting on, the grid could move a row as soon as its cell in the sorted column is set,
    // and the remaining values of that row would land in another one.
    grid_->setSortingEnabled(false);
    grid_->clear();
    // The column count comes before the labels because the grid drops labels for columns it does
    // not have yet.
    grid_->setColumnCount(static_cast<int>(result.columns.size()));
    grid_->setHorizontalHeaderLabels(result.columns);
    grid_->setRowCount(static_cast<int>(result.rows.size()));
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const QStringList& values = result.rows[static_cast<size_t>(row)];
        for (int column = 0; column < values.size(); ++column) {
            // The grid takes ownership of the item. The values are stored as text, so a click on a
            // heading sorts them as text, with "10" before "9".
            grid_->setItem(row, column, new QTableWidgetItem(values[column]));
        }
    }
    // The rows keep the query's order until the operator clicks a heading.
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);
}

void OpenQueryWindow(QWidget* parent) {
    auto* window = new QueryWindow(parent);
    // Nothing keeps the pointer after this function, so the window deletes itself when it is
    // closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->show();
}

void InstallQueryCommands() {
    AddMainWindowCommands([](MainWindow& window) {
        // The handler holds a reference to the main window, so the command must not outlive it.
        window.enableCommand(QStringLiteral("kExecuteQuery"),
                             [&window] { OpenQueryWindow(&window); });
    });
}
