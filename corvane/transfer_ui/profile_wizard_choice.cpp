// The profile wizard's choices of connections, tables, source kind, query, type and key
// fields, and the new connection and new table helpers of its source and destination pages.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "corvane/editors/data_source_editor.h"
#include "corvane/model/stored_connection.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer_ui/create_table_statement.h"
#include "corvane/transfer_ui/one_table_source.h"
#include "corvane/transfer_ui/profile_wizard.h"
#include "corvane/transfer_ui/query_window.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/schema.h"
#include "platform/ado/table_keys.h"

namespace {

// The item key of a field in the key-field list.
QString KeyItemKey(const QString& field) {
    // Lower-casing makes the lookup ignore case: a field listed as "OrderId" is stored as
    // "1_orderid", and a primary key column reported as "ORDERID" gives the same text. Both sides
    // of the comparison in destinationTableChosen must go through this function.
    return QStringLiteral("1_") + field.toLower();
}

}  // namespace

// Returns 0 when nothing is chosen. fillTheCombo and chooseId read 0 the same way, as no
// connection.
qint32 ProfileWizard::chosenId(const QComboBox& list) {
    return list.currentIndex() < 0 ? 0 : list.currentData().toInt();
}

// The counterpart of chosenId. An id that is no longer in the list also ends with no choice, since
// findData then returns -1.
void ProfileWizard::chooseId(QComboBox& list, qint32 id) {
    list.setCurrentIndex(id == 0 ? -1 : list.findData(id));
}

void ProfileWizard::fillComboWithConnections() {
    // The earlier value is put back at the end rather than false, so a caller that is itself
    // filling controls keeps its handlers quiet after this call.
    const bool wasFilling = filling_;
    filling_ = true;
    cboConnD_->clear();
    cboConns_->clear();
    platform::ado::Recordset rs;
    if (gcnnSyncDB && rs.Open(QStringLiteral("Select con_Id, con_Name from App_Connections "
                                             "order by con_Name Asc"),
                              *gcnnSyncDB)) {
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString name = rs.Value(1).toString();
            const int id = rs.Value(0).toInt();
            cboConnD_->addItem(name, id);
            cboConns_->addItem(name, id);
        }
    } else {
        reportError(QStringLiteral("FillComboWithConnections:"),
                    gcnnSyncDB ? rs.LastError() : QStringLiteral("SyncDB.mdb is not open"));
    }
    // Qt selects the first item added to an empty combo box. Without this reset the first
    // connection by name would appear chosen although nobody picked it and its tables were not
    // read.
    cboConnD_->setCurrentIndex(-1);
    cboConns_->setCurrentIndex(-1);
    filling_ = wasFilling;
}

// Reads the table list of a newly chosen connection. The tag holds the connection name whose
// tables were last requested, one tag for each side, so repeated calls with the same name cost no
// database access. Clearing a tag forces the next call to read again.
void ProfileWizard::connectionChosen(bool source) {
    if (filling_) {
        return;
    }
    QComboBox& connections = source ? *cboConns_ : *cboConnD_;
    QString& tag = source ? connsTag_ : connDTag_;
    // Choosing the connection already chosen keeps its table list and the table chosen there.
    if (tag == connections.currentText()) {
        return;
    }
    tag = connections.currentText();
    fillTheCombo(chosenId(connections), source ? *cboSource1_ : *cboDest1_);
}

void ProfileWizard::connectionChosenAgain(bool source) {
    QComboBox& connections = source ? *cboConns_ : *cboConnD_;
    if (filling_ || (source ? connsTag_ : connDTag_) != connections.currentText()) {
        return;  // a new choice: the index change has filled the list already
    }
    QComboBox& tables = source ? *cboSource1_ : *cboDest1_;
    // Must be taken before fillTheCombo, which empties the list and leaves no table chosen.
    const QString chosen = tables.currentText();
    fillTheCombo(chosenId(connections), tables);
    const bool wasFilling = filling_;
    filling_ = true;
    // MatchFixedString compares without regard to case. A table that has disappeared gives -1 and
    // so no choice. The guard around this line keeps destinationTableChosen from acting on the
    // restored choice, so the ticks in the key-field list survive.
    tables.setCurrentIndex(tables.findText(chosen, Qt::MatchFixedString));
    filling_ = wasFilling;
}

// Replaces the list with the tables of one connection and leaves none chosen. The list is emptied
// first, so after a failure it shows nothing instead of another connection's tables. Connection id
// 0 is a valid call that just empties it. The method ends with filling_ false whatever it was
// before, so it must be entered with the flag clear, as both connection handlers ensure by
// returning early.
bool ProfileWizard::fillTheCombo(qint32 connectionId, QComboBox& list) {
    filling_ = true;
    list.clear();
    filling_ = false;
    if (connectionId == 0) {
        return true;
    }
    BusyCursor wait;
    platform::ado::Connection connection;
    clsConnections stored;
    QString error;
    if (!OpenStoredConnection(connectionId, connection, &stored, &error)) {
        reportError(QStringLiteral("FillTheCombo :"), error);
        return false;
    }
    // Views of ODBC sources are offered too: they stand for the pass-through tables there.
    const bool odbc = stored.strType.compare(QLatin1String("MSDASQL"), Qt::CaseInsensitive) == 0;
    QStringList names;
    for (const platform::ado::TableEntry& entry : platform::ado::listTables(connection)) {
        // For other providers only entries of type TABLE pass, which drops views and system
        // tables. For ODBC every entry type passes, and only blank names are left out.
        if ((entry.type == QLatin1String("TABLE") || odbc) && !entry.name.trimmed().isEmpty()) {
            names << entry.name.trimmed();
        }
    }
    filling_ = true;
    list.addItems(names);
    list.setCurrentIndex(-1);
    filling_ = false;
    return true;
}

// Rebuilds the list of key fields for the chosen destination table.
void ProfileWizard::destinationTableChosen() {
    if (filling_) {
        return;
    }
    const QString table = cboDest1_->currentText();
    // The connection id is part of the tag because two connections can hold tables of the same
    // name. Choosing the same table on the same connection again returns early and keeps the
    // operator's ticks.
    const QString key = table + QString::number(chosenId(*cboConnD_));
    if (table.isEmpty() || key == pkTag_) {
        return;
    }
    pkTag_ = key;
    lvwPKDest_->clear();
    platform::ado::Connection connection;
    QString error;
    std::vector<platform::ado::ColumnDescription> columns;
    if (!OpenStoredConnection(chosenId(*cboConnD_), connection, nullptr, &error) ||
        !platform::ado::listColumns(connection, table, columns, &error)) {
        reportError(QStringLiteral("cboDest1_Click:"), error);
        return;
    }
    for (const auto& column : columns) {
        auto* item = new QListWidgetItem(column.name, lvwPKDest_);
        item->setData(Qt::UserRole, KeyItemKey(column.name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once the item has a check state, so the flag set above would
        // not be enough.
        item->setCheckState(Qt::Unchecked);
    }
    // The table's own key is offered ticked; a table without one leaves every field unticked.
    platform::ado::TableKeys keys;
    if (platform::ado::readTableKeys(connection, table, keys)) {
        for (const QString& name : keys.primaryKey) {
            for (int i = 0; i < lvwPKDest_->count(); ++i) {
                if (lvwPKDest_->item(i)->data(Qt::UserRole) == KeyItemKey(name.trimmed())) {
                    lvwPKDest_->item(i)->setCheckState(Qt::Checked);
                }
            }
        }
    }
}

// Unlike the other handlers this one ignores filling_, so visibility also follows when the buttons
// are set while controls are being filled.
void ProfileWizard::sourceKindChosen() {
    const bool one = optOneTable_->isChecked();
    const bool query = optQuery_->isChecked();
    const bool many = optManyTables_->isChecked();
    cboSource1_->setVisible(one);
    label7_->setVisible(one);
    rtbQuery_->setVisible(query);
    cmdCheck_->setVisible(query);
    // The button for many tables shows only while it is itself checked. Once another kind is
    // chosen it disappears and cannot be picked again by hand.
    optManyTables_->setVisible(many);
    for (QWidget* control : manyTablesControls_) {
        control->setVisible(many);
    }
}

void ProfileWizard::typeChosen() {
    if (filling_) {
        return;
    }
    const bool twoWay = cboType_->currentIndex() == 1;
    label4_->setVisible(twoWay);
    cboPriorit_->setVisible(twoWay);
    if (!twoWay) {
        lblDescr_->setText(TranslateString(QStringLiteral("frmsync"), QStringLiteral("str"),
                                           QStringLiteral("1"), QString()));
    } else {
        // The two-way description depends on the priority, so the text is taken from the current
        // priority choice.
        priorityChosen();
    }
}

void ProfileWizard::priorityChosen() {
    if (filling_) {
        return;
    }
    lblDescr_->setText(TranslateString(
        QStringLiteral("frmsync"), QStringLiteral("str"),
        cboPriorit_->currentIndex() == 0 ? QStringLiteral("2") : QStringLiteral("3"), QString()));
}

// Opens the connection first only to tell an unreachable database from a faulty query, since the
// two get different messages. Each failure is reported here, so callers need to act only on the
// result.
bool ProfileWizard::validateQuery(const QString& query) {
    BusyCursor wait;
    platform::ado::Connection connection;
    QString error;
    if (!OpenStoredConnection(chosenId(*cboConns_), connection, nullptr, &error)) {
        ShowMessage(error, 16);
        ShowMessage(QStringLiteral("Connessione database invalida!"), 16);
        return false;
    }
    connection.Close();
    std::vector<platform::ado::ColumnDescription> columns;
    if (!DescribeStatement(chosenId(*cboConns_), query, columns, &error)) {
        ShowMessage(TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg5"), QStringLiteral("Query invalida!")),
                    64);
        return false;
    }
    return true;
}

void ProfileWizard::checkQuery() {
    if (validateQuery(rtbQuery_->toPlainText())) {
        ShowMessage(TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg"), QStringLiteral("La query e valida!")),
                    64);
    }
}

void ProfileWizard::newConnection() {
    ShowNewDataSourceEditor(this);
    // Both ids are taken before the refill, which clears the two lists. Ids rather than names are
    // kept so that a renamed connection is found again.
    const qint32 destination = chosenId(*cboConnD_);
    const qint32 source = chosenId(*cboConns_);
    fillComboWithConnections();
    // The tags still name the connections chosen before: their table lists stay as they are
    // unless the connection changed its name.
    chooseId(*cboConnD_, destination);
    connectionChosen(false);
    chooseId(*cboConns_, source);
    connectionChosen(true);
}

// Opens the query window, with a suggested CREATE TABLE statement where one can be built from the
// source's columns. Every failure on the way leaves the suggestion empty, and the window still
// opens for a statement typed by hand.
void ProfileWizard::createTable() {
    clsConnections source;
    LoadStoredConnectionByName(cboConns_->currentText(), source);
    const QString statement =
        optOneTable_->isChecked()
            ? QStringLiteral("Select * from ") + QuotedName(source, cboSource1_->currentText())
            : rtbQuery_->toPlainText();
    QString suggestion;
    if (!cboConnD_->currentText().trimmed().isEmpty()) {
        std::vector<platform::ado::ColumnDescription> columns;
        clsConnections destination;
        QString error;
        if (!LoadStoredConnection(chosenId(*cboConnD_), destination)) {
            reportError(QStringLiteral("CreateDestinationTable:"),
                        QStringLiteral("Manca il stringa di connesione dal' database"));
        } else if (!DescribeStatement(chosenId(*cboConns_), statement, columns, &error)) {
            reportError(QStringLiteral("CreateDestinationTable:"), error);
        } else {
            // The new table takes the source table's name and key; a query's, the profile's
            // name and no key.
            const QString sourceTable =
                optOneTable_->isChecked() ? cboSource1_->currentText().trimmed() : QString();
            platform::ado::TableKeys keys;
            platform::ado::Connection sourceConnection;
            const bool sourceOpen =
                OpenStoredConnection(chosenId(*cboConns_), sourceConnection, nullptr, &error);
            if (sourceOpen && !sourceTable.isEmpty()) {
                platform::ado::readTableKeys(sourceConnection, sourceTable, keys);
            }
            KeepNotNullOfOneStoredTable(sourceConnection, statement, columns);
            platform::ado::Connection destinationConnection;
            const bool open =
                OpenStoredConnection(chosenId(*cboConnD_), destinationConnection, nullptr, &error);
            const TableDialect dialect =
                TableDialectOf(destination, open ? &destinationConnection : nullptr);
            // Only PostgreSQL is asked whether booleans read back; for other dialects the test
            // stops at the first half and yields true.
            const bool booleans =
                dialect != TableDialect::PostgreSql || ReadsBooleansBack(destinationConnection);
            try {
                suggestion = CreateTableStatement(
                    columns, destination, dialect,
                    sourceTable.isEmpty() ? txtProfile_->text().trimmed() : sourceTable,
                    keys.primaryKey, booleans);
            } catch (const CorvaneError& e) {
                reportError(QStringLiteral("CreateDestinationTable:"), e.description);
            }
        }
    }
    QueryWindow window(this);
    window.setModal(true);
    if (!cboConnD_->currentText().isEmpty()) {
        window.setInitFonte(cboConnD_->currentText());
    }
    if (!suggestion.isEmpty()) {
        window.setInitQuery(suggestion);
    }
    window.exec();
    // A table made in the window is listed at once; the choice starts afresh.
    connDTag_.clear();
    pkTag_.clear();
    connectionChosen(false);
}
