// The profile wizard's way through its pages, the loading of a stored profile, and its
// saving and closing.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>

#include "corvane/model/stored_connection.h"
#include "corvane/shared/job_names.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer_ui/profile_checks.h"
#include "corvane/transfer_ui/profile_list_window.h"
#include "corvane/transfer_ui/profile_store.h"
#include "corvane/transfer_ui/profile_wizard.h"

void ProfileWizard::reportError(const QString& label, const QString& error, int style) const {
    ShowMessage(QStringLiteral("frmSync - ") + label + QStringLiteral("\r\n") + error, style);
}

void ProfileWizard::showPage(QFrame* page) {
    pages_->setCurrentWidget(page);
}

// Checks the profile's name and opens the source page. The first failed check shows its message,
// puts the cursor back in the name field and stays on the page.
void ProfileWizard::nextFromStart() {
    const QString name = txtProfile_->text();
    if (name.trimmed().isEmpty()) {
        ShowMessage(text("str1", "Inserisci il nome del sync prima di continuare."), 64);
        txtProfile_->setFocus();
        return;
    }
    if (const auto refusal = JobNameRefusal(name.trimmed())) {
        ShowMessage(*refusal, 64);
        txtProfile_->setFocus();
        return;
    }
    // A profile is run by its name: two of the same name would leave one unreachable, so a
    // stored profile may keep its own name but not take another's.
    const qint32 holder = ProfilIdByName(name);
    // A new profile has the id 0, so any holder of the name blocks it. Stored profile 7 passes
    // when the holder is 7 and is refused when it is 9.
    if (holder > 0 && holder != lngProfileId) {
        ShowMessage(QStringLiteral("Il nome di sync gia utilizato. Usa un altro! "), 64);
        txtProfile_->setFocus();
        return;
    }
    showPage(fmStep1_);
    // A two-way profile cannot have a query as its source: the rows going back need a table.
    const bool twoWay = carriesDataBack();
    // The choice has to be moved before the button is hidden: a hidden radio button stays checked,
    // and sourceMode() and saveProfile() would go on treating the profile as a query.
    if (twoWay && optQuery_->isChecked()) {
        optOneTable_->setChecked(true);
    }
    optQuery_->setVisible(!twoWay);
}

void ProfileWizard::nextFromSource() {
    // An index below 0 means that nothing is selected. The table is required only in one-table
    // mode.
    if (cboConns_->currentIndex() < 0 ||
        (optOneTable_->isChecked() && cboSource1_->currentIndex() < 0)) {
        ShowMessage(text("str14", "Prima di continuare selezionare la tabella sorgente!"), 64);
        return;
    }
    if (optQuery_->isChecked() && !validateQuery(rtbQuery_->toPlainText())) {
        return;
    }
    // strSelect is what fillTheGridsForOneTable() later reads the source fields with, so it has to
    // be renewed on each pass through this page. With several tables it is left alone, and that
    // method is not called by nextFromDestination() either.
    if (optOneTable_->isChecked()) {
        clsConnections source;
        LoadStoredConnection(chosenId(*cboConns_), source);
        strSelect =
            QStringLiteral("Select * from ") + QuotedName(source, cboSource1_->currentText());
    } else if (optQuery_->isChecked()) {
        strSelect = rtbQuery_->toPlainText();
    }
    showPage(fmDestinationTable_);
}

// Checks the destination page, then fills the field lists and the relation grid.
// CheckDestinationPage() answers with the key of the message to show; any answer other than the
// three handled here lets the wizard go on.
void ProfileWizard::nextFromDestination() {
    DestinationChoice choice;
    choice.destinationConnection = cboConnD_->currentText();
    choice.destinationTable = cboDest1_->currentText();
    choice.sourceConnectionId = chosenId(*cboConns_);
    choice.destinationConnectionId = chosenId(*cboConnD_);
    choice.sourceTable = cboSource1_->currentText();
    // Only the presence of a key field matters, so the loop ends at the first ticked item.
    for (int i = 0; i < lvwPKDest_->count() && !choice.anyKeyField; ++i) {
        choice.anyKeyField = lvwPKDest_->item(i)->checkState() == Qt::Checked;
    }
    const QString refusal = CheckDestinationPage(choice);
    if (refusal == QLatin1String("str2")) {
        ShowMessage(text("str2", "Prima di continuare selezionare la tabella destinazione!"), 64);
        return;
    }
    if (refusal == QLatin1String("str3")) {
        ShowMessage(text("str3",
                         "Non è possibile sincronizzare/replicare data utilizzando la "
                         "stessa tabella come sorgente e destinazione."),
                    64);
        cboDest1_->setFocus();
        return;
    }
    if (refusal == QLatin1String("str4")) {
        ShowMessage(text("str4",
                         "Prima di continuare devi scegliere i campi che compongono la "
                         "chiave primaria della tabella destinazione."),
                    64);
        lvwPKDest_->setFocus();
        return;
    }
    BusyCursor wait;
    if (lngProfileId != 0) {
        // OpenExistingData() has already filled the rows of a stored profile. Without this,
        // fillMappedGrid() would clear them and lose their source fields and transformation ids.
        blnRelBuilt = true;
    }
    if (optOneTable_->isChecked() || optQuery_->isChecked()) {
        fillTheGridsForOneTable();
        fillPKOfDestination();
    }
    // The first arrival builds the relation rows; later ones keep the operator's pairings.
    fillMappedGrid();
    blnRelBuilt = true;
    showPage(fmStep2_);
}

// Shows what CheckRelations() found wrong with the pairings and returns true only when it found
// nothing, which is an empty key.
bool ProfileWizard::checkRelationRows() {
    const RelationCheck check = CheckRelations(rel_, offeredSources_, carriesDataBack());
    if (check.key.isEmpty()) {
        return true;
    }
    // A negative row means that the fault belongs to no particular row. Otherwise the cursor goes
    // to column 3, where the source field is chosen. The messages for str10 and for the last
    // branch name the field of that row, so those answers must come with a valid row.
    if (check.row >= 0) {
        tdbgRel_->setCurrentCell(check.row, 3);
    }
    if (check.key == QLatin1String("str9")) {
        ShowMessage(text("str9", "Dati invalidi nella griglia!"), 16);
    } else if (check.key == QLatin1String("str10")) {
        ShowMessage(text("str10", "Esiste un campo sorgente '") + rel_[check.row].source +
                        text("str11",
                             "' utilizzato nella griglia delle relazioni che non esiste nella "
                             "tabella sorgente. Correggi il nome del campo!"),
                    64);
    } else {
        ShowMessage(text("str12", "Esiste un campo sorgente '") + rel_[check.row].source +
                        text("str13",
                             "' che è sincronizzato con più di un campo destinazione. Questo non "
                             "è possibile per un tipo di sincronizzazione altro che replica!"),
                    64);
    }
    return false;
}

// Writes the wizard's settings and pairings under the given id. Whether the row is inserted or
// updated depends on lngProfileId, not on id, because a new profile also arrives here with a
// number. Failures are reported here, so the caller only has to stop.
bool ProfileWizard::saveProfile(qint32 id) {
    ProfileRecord profile;
    profile.name = txtProfile_->text();
    profile.sourceConnection = chosenId(*cboConns_);
    profile.destinationConnection = chosenId(*cboConnD_);
    profile.type = cboType_->currentIndex();
    profile.priority = cboPriorit_->currentIndex();
    profile.sourceKind = optManyTables_->isChecked() ? kSeveralTablesSource
                         : optQuery_->isChecked()    ? kQuerySource
                                                     : kOneTableSource;
    // The query text is stored whatever the source kind is, but OpenExistingData() puts it back
    // only for a query profile.
    profile.query = rtbQuery_->toPlainText();
    profile.importOnly = chkImport_->isChecked();
    profile.deleteFirst = chkDelete_->isChecked();

    FieldMapSides sides;
    sides.sourceConnection = profile.sourceConnection;
    sides.destinationConnection = profile.destinationConnection;
    // Empty unless the source is a single table, as in fillTheGridsForOneTable(), so that a
    // leftover choice in the combo box is not stored as the source.
    sides.sourceTable = optOneTable_->isChecked() ? cboSource1_->currentText() : QString();
    sides.destinationTable = cboDest1_->currentText();
    // These point to the wizard's own lists, which must not be refilled before SaveFieldMap()
    // returns.
    sides.sourceFields = &gridS_;
    sides.destinationFields = &gridD_;

    // The profile's row and its field map are kept together or not at all.
    SyncDbTransaction transaction;
    QString error;
    if (!transaction.started()) {
        reportError(QStringLiteral("SaveUpdateGeneralData:"), QStringLiteral("BEGIN"));
        return false;
    }
    if (!(lngProfileId == 0 ? InsertProfile(profile, id, &error)
                            : UpdateProfile(profile, id, &error))) {
        reportError(QStringLiteral("SaveUpdateGeneralData:"), error);
        return false;
    }
    // The commit is reached only if the field map was saved. An error from either step is reported
    // under the same label, and the method returns without the work being kept.
    if (!SaveFieldMap(id, rel_, sides, &error) || !transaction.commit(&error)) {
        reportError(QStringLiteral("SaveUpdateFields:"), error);
        return false;
    }
    return true;
}

// Saves the profile, makes its work database where needed and closes the wizard. Until the save
// has worked each failure returns early and leaves the wizard open for corrections; after it the
// wizard closes even if the work database could not be made.
void ProfileWizard::finish() {
    BusyCursor wait;
    if ((optOneTable_->isChecked() || optQuery_->isChecked()) && !checkRelationRows()) {
        return;
    }
    bool changed = false;
    if (lngProfileId != 0) {
        if (rel_.isEmpty()) {
            ShowMessage(text("str9", "Dati invalidi nella griglia!"), 16);
            return;
        }
        // The comparison must come before saveProfile(), which replaces the stored field map;
        // afterwards both sides would be equal and no change would be seen.
        changed =
            MappedFieldsChanged(MappedDestinations(rel_), StoredMapDestinations(lngProfileId));
    }
    // The number the row is inserted under is the number its work database is made for.
    const qint32 id = lngProfileId != 0 ? lngProfileId : NextProfileId();
    if (!saveProfile(id)) {
        return;
    }
    // From here on the profile exists, so reject() must no longer run its clean-up for an unsaved
    // one.
    closed_ = true;
    QString error;
    // The work database is made for a new profile, or again when the set of mapped destination
    // fields has changed. Changing only the name or the priority leaves it as it is.
    if (lngProfileId == 0 || changed) {
        if (!CreateProfileWorkDatabase(id, &error)) {
            reportError(QStringLiteral("CreateProfile:"), error);
        } else if (lngProfileId == 0) {
            ShowMessage(TranslateString(QStringLiteral("frmspecifica"), QStringLiteral("vars"),
                                        QStringLiteral("strmsg"),
                                        QStringLiteral("Sync creata con successo! È possibile "
                                                       "sincronizzarla dal menu ")) +
                            QStringLiteral(" Sync"),
                        64);
        }
    }
    accept();
    RefreshProfileList();
}

void ProfileWizard::reject() {
    // The flag makes the clean-up run at most once and skips it after a successful finish(). A
    // failed clean-up is reported, but the dialog closes all the same.
    if (!closed_) {
        closed_ = true;
        // Whatever the script editor stored for a profile never saved goes with it; a stored
        // profile keeps what was written meanwhile.
        QString error;
        if (lngProfileId == 0 && !DeleteProfileRows(NextProfileId(), &error)) {
            reportError(QStringLiteral("cmdAnnulla_Click:"), error);
        }
    }
    QDialog::reject();
}

// Fills the wizard from a stored profile. The steps build on each other: connections, then tables,
// then key ticks, then field lists, then relation rows. On false the wizard may be partly filled,
// so the caller must not go on as if the profile were open.
bool ProfileWizard::OpenExistingData(qint32 id) {
    BusyCursor wait;
    // A value other than 0 marks the wizard as editing: the save becomes an update, and cancelling
    // deletes nothing.
    lngProfileId = id;
    ProfileRecord profile;
    QList<StoredFieldEntry> map;
    if (!LoadProfile(id, profile, map)) {
        return false;
    }
    txtProfile_->setText(profile.name);
    cboType_->setCurrentIndex(profile.type);
    cboPriorit_->setCurrentIndex(profile.priority);
    chkDelete_->setChecked(profile.deleteFirst);
    chkImport_->setChecked(profile.importOnly);
    // The destination and its key are fixed once a profile is stored.
    for (QWidget* fixed :
         std::initializer_list<QWidget*>{label10_, lvwPKDest_, cmdCreate_, cmdNewD_}) {
        fixed->setVisible(false);
    }
    // The connection is chosen before the table is looked up, since the search needs that
    // connection's tables in the list.
    chooseId(*cboConns_, profile.sourceConnection);
    if (profile.sourceKind == kSeveralTablesSource) {
        optManyTables_->setChecked(true);
    } else if (profile.sourceKind == kQuerySource) {
        optQuery_->setChecked(true);
        rtbQuery_->setPlainText(profile.query);
    } else if (profile.sourceKind == kOneTableSource) {
        optOneTable_->setChecked(true);
        if (!map.isEmpty()) {
            // The table names are stored with each field entry, so the first entry is enough to
            // tell which table was used.
            cboSource1_->setCurrentIndex(cboSource1_->findText(map.first().sourceTable));
        }
    }
    chooseId(*cboConnD_, profile.destinationConnection);
    // Without entries neither the destination table nor its key can be restored, so the profile
    // cannot be opened.
    if (map.isEmpty()) {
        return false;
    }
    cboDest1_->setCurrentIndex(cboDest1_->findText(map.first().destinationTable));
    // Restores the key ticks from the stored map. This has to happen before fillPKOfDestination(),
    // which reads the ticks, and the lookup key has the same form as there: CodArt is searched as
    // 1_codart.
    for (const StoredFieldEntry& entry : map) {
        if (!entry.key) {
            continue;
        }
        const QString key = QStringLiteral("1_") + entry.destination.toLower();
        bool found = false;
        for (int i = 0; i < lvwPKDest_->count(); ++i) {
            if (lvwPKDest_->item(i)->data(Qt::UserRole).toString() == key) {
                lvwPKDest_->item(i)->setCheckState(Qt::Checked);
                found = true;
            }
        }
        // A stored key field that the destination table no longer has would leave the key
        // incomplete, so loading stops here.
        if (!found) {
            reportError(QStringLiteral("OpenExistingData:"),
                        QStringLiteral("The destination table has no field ") + entry.destination);
            return false;
        }
    }
    cboConnD_->setEnabled(false);
    cboDest1_->setEnabled(false);
    if (optOneTable_->isChecked() || optQuery_->isChecked()) {
        clsConnections source;
        LoadStoredConnection(profile.sourceConnection, source);
        strSelect = optQuery_->isChecked() ? rtbQuery_->toPlainText()
                                           : QStringLiteral("Select * from ") +
                                                 QuotedName(source, cboSource1_->currentText());
        fillTheGridsForOneTable();
        fillPKOfDestination();
    }
    // Gives plain rows with no source field, one per destination field; the loop below then lays
    // the stored pairings over them.
    fillMappedGrid();
    for (const StoredFieldEntry& entry : map) {
        for (ProfileRelationRow& row : rel_) {
            // Names are compared without regard to letter case, so an entry stored as CODART still
            // finds the row CodArt. The search ends at the first match.
            if (row.dest.compare(entry.destination, Qt::CaseInsensitive) != 0) {
                continue;
            }
            if (!entry.source.isEmpty()) {
                row.source = entry.source;
            }
            // Either id is enough to mark the row as transformed; 0 means that nothing is stored
            // for that direction.
            if (entry.idTransf != 0) {
                row.idTransf = entry.idTransf;
                row.transf = true;
            }
            if (entry.idTransfDest != 0) {
                row.idTransfDest = entry.idTransfDest;
                row.transf = true;
            }
            break;
        }
    }
    // fillMappedGrid() drew the rows before the stored pairings were added, so they have to be
    // drawn again.
    showRelations();
    return true;
}
