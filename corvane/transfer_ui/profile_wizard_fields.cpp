// The profile wizard's field page: the source and destination field lists, the relation grid
// that pairs them, and the transformations the script editor stores through the wizard.
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>

#include "corvane/model/stored_connection.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer_ui/profile_store.h"
#include "corvane/transfer_ui/profile_wizard.h"

namespace {

// Copies the name, general type and size of each row and leaves out the key mark and the table.
// Because the result is a copy, it goes stale when the field list is refilled, so
// fillTheGridsForOneTable() makes it anew after each read.
QList<ProfileGridField> HostFields(const QList<FieldListRow>& rows) {
    QList<ProfileGridField> fields;
    for (const FieldListRow& row : rows) {
        fields.append({row.name, row.genType, row.size});
    }
    return fields;
}

// Doubles each single quote, so that O'Brien becomes O''Brien. The text is taken by value, so the
// caller's string stays as it was. Applying it twice would double the quotes again.
QString Doubled(QString text) {
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// Transformations on key fields need a side whose sends run set-based (SQL Server or Jet).
bool TakesKeyTransformations(qint32 connectionId) {
    // A connection that cannot be loaded counts as one that does not take key transformations, so
    // the answer leans towards refusing.
    clsConnections connection;
    if (!LoadStoredConnection(connectionId, connection)) {
        return false;
    }
    return connection.strType.toLower() == QLatin1String("sqloledb") ||
           connection.strType.contains(QLatin1String("Microsoft.Jet.OLEDB.4"), Qt::CaseInsensitive);
}

}  // namespace

// Reads both field lists afresh from the databases. strSelect must be set beforehand, which
// nextFromSource() and OpenExistingData() do. A failed read is shown and logged but does not stop
// the method: the other side is still read and both grids are redrawn with whatever arrived. The
// key marks ticked by the operator are not applied here, so fillPKOfDestination() has to follow.
void ProfileWizard::fillTheGridsForOneTable() {
    QString error;
    gridS_.clear();
    // The table name is passed only in one-table mode. For a query it stays empty, since the
    // combo's current table says nothing about where the query's fields come from.
    if (!RetrieveFields(gridS_, strSelect, chosenId(*cboConns_),
                        optOneTable_->isChecked() ? cboSource1_->currentText() : QString(),
                        &error)) {
        ShowMessage(QStringLiteral("frmSync - RetrieveFields:\r\n") + error, 16);
        WriteLog(QStringLiteral("frmSync - RetrieveFields:\r\n") + error, true);
    }
    gridD_.clear();
    clsConnections destination;
    LoadStoredConnection(chosenId(*cboConnD_), destination);
    if (!RetrieveFields(
            gridD_,
            QStringLiteral("Select * from ") + QuotedName(destination, cboDest1_->currentText()),
            chosenId(*cboConnD_), cboDest1_->currentText(), &error)) {
        ShowMessage(QStringLiteral("frmSync - RetrieveFields:\r\n") + error, 16);
        WriteLog(QStringLiteral("frmSync - RetrieveFields:\r\n") + error, true);
    }
    // Taken after both reads, so that these copies match the lists shown in the grids.
    hostS_ = HostFields(gridS_);
    hostD_ = HostFields(gridD_);
    showFieldList(*tdbgS_, gridS_);
    showFieldList(*tdbgD_, gridD_);
}

// Carries the ticks of the key-field list over to the destination rows. It must run after
// fillTheGridsForOneTable(), which empties gridD_, and before fillMappedGrid(), which copies each
// pk into the key flag of a new relation row.
void ProfileWizard::fillPKOfDestination() {
    for (FieldListRow& row : gridD_) {
        // List items are found by the key in their user data, not by their visible text. A field
        // CodArt is looked up as 1_codart, so letter case does not matter, and whatever fills the
        // list must build its keys the same way.
        const QString key = QStringLiteral("1_") + row.name.toLower();
        QListWidgetItem* found = nullptr;
        for (int i = 0; i < lvwPKDest_->count() && found == nullptr; ++i) {
            if (lvwPKDest_->item(i)->data(Qt::UserRole).toString() == key) {
                found = lvwPKDest_->item(i);
            }
        }
        if (found == nullptr) {
            reportError(QStringLiteral("FillPKOfDestination:"),
                        QStringLiteral("No key-field item for ") + row.name, 0);
            // A field without an item means the list and the grid disagree. The remaining rows
            // keep the pk they had, and the grid is still redrawn below.
            break;
        }
        row.pk = found->checkState() == Qt::Checked;
    }
    showFieldList(*tdbgD_, gridD_);
}

void ProfileWizard::showFieldList(QTableWidget& grid, const QList<FieldListRow>& rows) {
    grid.setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const FieldListRow& row = rows[i];
        // Four values are prepared, so the grid may have at most four columns; a fifth would index
        // past the end of this list.
        const QStringList values{row.name, row.type, row.size,
                                 row.pk ? QStringLiteral("1") : QStringLiteral("0")};
        for (int column = 0; column < grid.columnCount(); ++column) {
            auto* item = new QTableWidgetItem(values[column]);
            if (row.pk) {
                item->setForeground(Qt::red);
            }
            // The table takes ownership of the item and deletes the one it held in that cell, so
            // refilling the grid does not leak.
            grid.setItem(i, column, item);
        }
    }
}

// Prepares the relation grid from gridS_ and gridD_. While blnRelBuilt is false it starts over
// with one row for each destination field; once it is true the rows in rel_ stay as they are, with
// their sources and transformation ids, and only the offered names and tables are renewed.
void ProfileWizard::fillMappedGrid() {
    if (!blnRelBuilt) {
        rel_.clear();
    }
    relationTables_.clear();
    for (const FieldListRow& row : gridS_) {
        // Several fields share a table, so each table name is kept once, in the order of its first
        // appearance.
        if (!relationTables_.contains(row.table)) {
            relationTables_ << row.table;
        }
    }
    const QString firstTable = gridS_.isEmpty() ? QString() : gridS_.first().table;
    if (!gridS_.isEmpty()) {
        offeredSources_ = ListedNamesOf(gridS_, firstTable);
        // The table column matters only when the fields come from several tables; otherwise each
        // row would show the same name.
        tdbgRel_->setColumnHidden(2, !optManyTables_->isChecked());
    }
    if (!blnRelBuilt) {
        for (const FieldListRow& destination : gridD_) {
            ProfileRelationRow row;
            row.dest = destination.name;
            row.table = firstTable;
            // The key flag is copied here, not looked up later, so the pk marks in gridD_ must
            // already be right when the rows are built.
            row.key = destination.pk;
            rel_.append(row);
        }
    }
    showRelations();
}

// The grid's cells are updated in place: a handler that runs on a change of a cell may
// refresh the whole grid while that cell is still in use.
void ProfileWizard::showRelations() {
    // Clearing and refilling a combo box changes its current index and so fires the handler
    // connected below. This flag keeps that handler from taking the refill for a choice by the
    // operator and calling sourceFieldChosen(), which would redraw again.
    filling_ = true;
    tdbgRel_->setRowCount(static_cast<int>(rel_.size()));
    const auto cell = [this](int row, int column) {
        QTableWidgetItem* item = tdbgRel_->item(row, column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            tdbgRel_->setItem(row, column, item);
        }
        return item;
    };
    for (int i = 0; i < rel_.size(); ++i) {
        const ProfileRelationRow& row = rel_[i];
        cell(i, 0)->setText(row.dest);
        QTableWidgetItem* flag = cell(i, 1);
        // These flags leave out the editable one, so the cell can be ticked but no text can be
        // typed into it.
        flag->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        flag->setCheckState(row.transf ? Qt::Checked : Qt::Unchecked);
        cell(i, 2)->setText(row.table);
        cell(i, 4)->setText(row.key ? QStringLiteral("1") : QStringLiteral("0"));
        // Column 3 is skipped because it holds a combo box instead of an item. The empty brush
        // puts back the default colour on a reused cell whose row is no longer a key.
        for (int column : {0, 1, 2, 4}) {
            cell(i, column)->setForeground(row.key ? QBrush(Qt::red) : QBrush());
        }
        // A combo box is made once per row and then reused. The handler can capture the row number
        // because the widget stays in the row it was created for.
        auto* source = qobject_cast<QComboBox*>(tdbgRel_->cellWidget(i, 3));
        if (source == nullptr) {
            source = new QComboBox;
            source->setObjectName(QStringLiteral("colSource"));
            connect(source, &QComboBox::currentIndexChanged, this, [this, i, source] {
                if (!filling_) {
                    sourceFieldChosen(i, source->currentText());
                }
            });
            tdbgRel_->setCellWidget(i, 3, source);
        }
        source->clear();
        // Entry 0 is the blank choice, which stands for a row without a source field; the index
        // set at the end of the loop relies on it.
        source->addItem(QString());
        source->addItems(offeredSources_);
        // A stored source that is not among the offered names is added to this row's list, so it
        // stays visible and can be corrected instead of silently turning blank. The search
        // respects letter case, so Name is added even if NAME is offered.
        if (!row.source.isEmpty() && source->findText(row.source) < 0) {
            source->addItem(row.source);
        }
        source->setCurrentIndex(row.source.isEmpty() ? 0 : source->findText(row.source));
    }
    filling_ = false;
}

// Decides whether a source field may feed a destination field, asking the operator where the
// pairing is only doubtful. With quiet set nothing is shown: a doubtful pairing passes and a
// refused one still fails. A name missing from either list fails without a message.
bool ProfileWizard::checkFieldTypes(const QString& destination, const QString& source, bool key,
                                    bool quiet) {
    const FieldListRow* to = FindListed(gridD_, destination);
    const FieldListRow* from = FindListed(gridS_, source);
    if (to == nullptr || from == nullptr) {
        return false;
    }
    switch (CheckPairing(*to, *from, key, carriesDataBack())) {
        case PairingCheck::Accept:
            return true;
        case PairingCheck::Refuse:
            if (!quiet) {
                ShowMessage(text("strmsg2",
                                 "Il tipo di dati delle colonne è diverso! Scegli una colonna con "
                                 "un tipo identico oppure usa trasformazioni."),
                            64);
            }
            return false;
        case PairingCheck::AskTypes:
            return quiet ||
                   AskYesNo(text("strmsg1",
                                 "Tipo di dati colonne diverso!\r\nPer poter sincronizzare "
                                 "correttamente i dati e' necessario utilizzare trasformazioni di "
                                 "tipi di dati.\r\nNon usare queste trasformazioni puo' avere come "
                                 "effetto la impossibilita' di sincronizzare i dati o la perdita "
                                 "dei dati.\r\nContinuare?"),
                            64 + kNoByDefault);
        case PairingCheck::AskKeySizes:
            return quiet ||
                   AskYesNo(TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                                            QStringLiteral("strmsg4"),
                                            QStringLiteral("I campi testo che compongono la chiave "
                                                           "primaria devono avere la stessa "
                                                           "dimensione!")),
                            64);
    }
    return false;
}

// Handles a choice in the source combo box of a row. A blank choice is stored without any check. A
// refused pairing empties the row's source, and the redraw then sets the combo box back to blank.
void ProfileWizard::sourceFieldChosen(int row, const QString& source) {
    if (row < 0 || row >= rel_.size()) {
        return;
    }
    if (!source.isEmpty()) {
        if (!checkFieldTypes(rel_[row].dest, source, rel_[row].key, false)) {
            rel_[row].source.clear();
            showRelations();
            return;
        }
        // The order of these conditions matters: the question comes up only if the row has a
        // transformation, the deletion runs only after a Yes, and the flag is dropped only once
        // the deletion has worked.
        if (rel_[row].transf &&
            AskYesNo(text("str6", "Cancellare le trasformazioni esistenti?"),
                     kQuestionNoByDefault) &&
            deleteTransformationsOf(row)) {
            rel_[row].transf = false;
            if (optOneTable_->isChecked()) {
                rel_[row].table = Doubled(cboSource1_->currentText());
            }
        }
    }
    rel_[row].source = source;
    showRelations();
}

bool ProfileWizard::keyTransformationRefused(int row) const {
    // The limit applies only to key fields of a two-way profile; other fields, and all fields of a
    // one-way profile, may have transformations.
    if (!carriesDataBack() || !rel_[row].key) {
        return false;
    }
    // The destination decides first; only a destination that takes them asks the source.
    return !TakesKeyTransformations(chosenId(*cboConnD_)) ||
           !TakesKeyTransformations(chosenId(*cboConns_));
}

void ProfileWizard::transformationFlagChanged(int row, bool checked) {
    if (row < 0 || row >= rel_.size()) {
        return;
    }
    if (keyTransformationRefused(row)) {
        rel_[row].transf = false;
        // The operator's click has already changed the tick on screen, so the grid is redrawn from
        // rel_ to take it back before the message appears.
        showRelations();
        ShowMessage(text("str5",
                         "Non è possibile utilizzare trasformazioni per i campi che compongono la "
                         "chiave primaria per questo tipo di connessione."),
                    64);
        return;
    }
    if (!checked) {
        if (AskYesNo(text("str6", "Cancellare le trasformazioni esistenti?"),
                     kQuestionNoByDefault)) {
            // The flag follows the database: if the deletion fails it stays set, and the redraw
            // below restores the tick the operator removed.
            if (deleteTransformationsOf(row)) {
                rel_[row].transf = false;
            }
            showRelations();
            return;
        }
    }
    // Reached by a new tick, and also by a removed tick when the operator declines to delete: the
    // existing transformations are then opened for editing. The flag is not set here, because
    // openScriptEditor() derives it from the stored ids.
    openScriptEditor(row);
}

bool ProfileWizard::deleteTransformationsOf(int row) {
    const qint32 profile = effectiveProfileId();
    QString error;
    // A row can have one transformation for each direction. An id of 0 means that none is stored,
    // so there is nothing to delete.
    for (qint32* id : {&rel_[row].idTransf, &rel_[row].idTransfDest}) {
        if (*id != 0 && !DeleteTransformation(profile, *id, &error)) {
            reportError(QStringLiteral("tdbgRel_AfterColUpdate:"), error);
            return false;
        }
    }
    rel_[row].idTransf = 0;
    rel_[row].idTransfDest = 0;
    return true;
}

void ProfileWizard::openScriptEditor(int row) {
    // Set before the editor opens, so that the row being edited is known while it runs.
    currentRelation_ = row;
    OpenScriptEditor(this, *this);
    // The editor wrote the ids it stored into the rows: a row with a transformation is fed
    // by it alone.
    for (ProfileRelationRow& relation : rel_) {
        if (relation.idTransf > 0 || relation.idTransfDest > 0) {
            relation.source.clear();
            relation.transf = true;
            if (optOneTable_->isChecked()) {
                relation.table = Doubled(cboSource1_->currentText());
            }
        } else {
            // A tick made just before the editor opened is taken back here if no transformation
            // was stored; the row then keeps its source field.
            relation.transf = false;
        }
    }
    showRelations();
    tdbgRel_->setCurrentCell(row, 0);
}

// A profile not yet stored has the id 0. Its transformations are then filed under the next free
// number, the same one finish() inserts the profile under and reject() cleans up, so these three
// must go on agreeing.
qint32 ProfileWizard::effectiveProfileId() const {
    return lngProfileId != 0 ? lngProfileId : NextProfileId();
}

bool ProfileWizard::carriesDataBack() const {
    // Index 1 of the type list is the two-way type, so the order of the entries in that list must
    // not change.
    return cboType_->currentIndex() == 1;
}

qint32 ProfileWizard::profileId() const {
    return effectiveProfileId();
}

ProfileSourceMode ProfileWizard::sourceMode() const {
    if (optQuery_->isChecked()) {
        return ProfileSourceMode::Query;
    }
    return optManyTables_->isChecked() ? ProfileSourceMode::SeveralTables
                                       : ProfileSourceMode::OneTable;
}

QStringList ProfileWizard::sourceTables() const {
    QStringList tables;
    for (int i = 0; i < cboSource1_->count(); ++i) {
        tables << cboSource1_->itemText(i);
    }
    return tables;
}

QString ProfileWizard::sourceTable() const {
    return cboSource1_->currentText();
}

QString ProfileWizard::destinationTable() const {
    return cboDest1_->currentText();
}

qint32 ProfileWizard::sourceConnectionId() const {
    return chosenId(*cboConns_);
}

qint32 ProfileWizard::destinationConnectionId() const {
    return chosenId(*cboConnD_);
}

// Stores a new transformation and returns its id. A failure is reported here and returned as 0,
// which a relation row reads as having no transformation.
qint32 ProfileWizard::newTransformation(const TransformationValues& values) {
    QString error;
    const qint32 id = InsertTransformation(effectiveProfileId(), values, &error);
    if (id == 0) {
        reportError(QStringLiteral("NewTransf:"), error);
    }
    return id;
}

bool ProfileWizard::updateTransformation(qint32 id, const TransformationValues& values) {
    QString error;
    if (!UpdateTransformationRow(effectiveProfileId(), id, values, &error)) {
        reportError(QStringLiteral("NewTransf:"), error);
        return false;
    }
    return true;
}
