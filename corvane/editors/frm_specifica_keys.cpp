// The database-sync editor's key list: filled from the sync's local table, its default ticks
// from the source table's key, and the check that a sync writing back carries every column
// the source identifies or links its rows by.

#include <QComboBox>
#include <QTreeWidget>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/source_keys.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/ui.h"
#include "corvane/writeback/query_analysis.h"

namespace {

// Lower-cased, so the key does not depend on how the column is spelled: "CodArt" and "CODART" both
// give "key_codart".
QString ItemKey(const QString& column) {
    return QStringLiteral("key_") + column.toLower();
}

}  // namespace

// Without a sync or a local table the list is left empty. Otherwise the table's primary key is
// ticked, and tickEveryKey widens the ticks to its other keys.
void frmSpecifica::fillKeyList(bool tickEveryKey) {
    const auto& table = objSpecifica_ == nullptr ? std::nullopt : objSpecifica_->Tabella();
    if (!table) {
        eleCampi_->clear();
        keyListJudged_ = false;
        return;
    }
    QStringList names;
    for (const auto& column : table->columns) {
        // Left out here, the column is neither shown for ticking nor returned by chosenColumns()
        // and tickedColumns().
        if (column.name != QLatin1String("SyncStatus")) {
            names.append(column.name);
        }
    }
    QStringList keyColumns;
    if (table->primaryKey) {
        keyColumns = table->primaryKey->columns;
    }
    // A column may be added more than once without harm, as the list is only searched: primary key
    // ID, an index on Codice and a foreign key on ID give ID, Codice, ID and tick two rows.
    if (tickEveryKey) {
        for (const auto& index : table->indexes) {
            keyColumns += index.columns;
        }
        for (const auto& key : table->foreignKeys) {
            keyColumns += key.columns;
        }
    }
    fillKeyList(names, keyColumns);
    // Must follow the call above, which sets the flag to true.
    keyListJudged_ = false;
}

// Names are matched to tick without regard to case, and a name in tick that is not among the
// columns is ignored. Each item is made with the tree as its parent, so the tree owns it and
// clear() deletes it.
void frmSpecifica::fillKeyList(const QStringList& columns, const QStringList& tick) {
    eleCampi_->clear();
    for (const QString& name : columns) {
        auto* item = new QTreeWidgetItem(eleCampi_, {name});
        item->setData(0, Qt::UserRole, ItemKey(name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0,
                            tick.contains(name, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    // True marks a list built from a query's columns. When the operator returns to the sync's own
    // query, leaveGeneralPage() sees it and refills the list from the local table.
    keyListJudged_ = true;
}

// Returns a copy of the column names, which verify() takes before the tables are rebuilt and hands
// to keepKey() afterwards.
QStringList frmSpecifica::syncKey() const {
    const platform::jet::PrimaryKey* key =
        objSpecifica_ == nullptr ? nullptr : LocalPrimaryKey(*objSpecifica_);
    return key != nullptr ? key->columns : QStringList();
}

// "Verifica" makes the sync's tables again without a key: a sync left so would fail every run
// until a key was saved again.
void frmSpecifica::keepKey(const QStringList& key) {
    // The caller must have checked objSpecifica_, as verify() does. The key is put back whole or
    // not at all: if it was Anno and Numero and the rebuilt table lacks Numero, no key is set,
    // since Anno alone may not tell rows apart.
    const auto& table = objSpecifica_->Tabella();
    if (key.isEmpty() || !table) {
        return;
    }
    for (const QString& column : key) {
        if (table->column(column) == nullptr) {
            return;
        }
    }
    // A failure is shown but not passed on, so verify() still goes on to fill the preview and the
    // key list.
    try {
        objSpecifica_->AggiungiIndice(key);
    } catch (const CorvaneError& error) {
        ShowMessage(ErrorBoxText(error), 16);
    }
}

// Returns every column of the list, ticked or not; tickedColumns() gives the narrower set.
QStringList frmSpecifica::chosenColumns() const {
    QStringList names;
    for (int i = 0; i < eleCampi_->topLevelItemCount(); ++i) {
        names.append(eleCampi_->topLevelItem(i)->text(0));
    }
    return names;
}

QStringList frmSpecifica::tickedColumns() const {
    QStringList names;
    for (int i = 0; i < eleCampi_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = eleCampi_->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            names.append(item->text(0));
        }
    }
    return names;
}

// The combo box and intTipoSync_ are set together so that they agree. At index 0 the write-back
// checks no longer apply.
void frmSpecifica::setPublishOnly() {
    cboType_->setCurrentIndex(0);
    intTipoSync_ = 0;
    showExplanation();
}

// Ticks are only added, so the operator's own ticks stay. The result is outcome.accepted alone,
// whether or not the sync was switched to publish only.
bool frmSpecifica::applyKeyOutcome(const KeyOutcome& outcome) {
    for (int i = 0; i < eleCampi_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = eleCampi_->topLevelItem(i);
        if (outcome.tick.contains(item->text(0))) {
            item->setCheckState(0, Qt::Checked);
        }
    }
    if (!outcome.message.isEmpty()) {
        ShowMessage(outcome.message, 64);
    }
    if (outcome.publishOnly) {
        setPublishOnly();
    }
    return outcome.accepted;
}

// False means that keys must not be relied on. With no source chosen nothing is shown, even when
// report is true.
bool frmSpecifica::readKeys(const ::Specifica& ospec, SourceKeys& keys, bool report) {
    const FonteDati* source = fonte();
    if (source == nullptr) {
        return false;
    }
    QString error;
    if (!ReadSourceKeys(source->StringaConnessione(), source->Utente(), source->Password(),
                        ospec.StringaSql(), keys, &error)) {
        // A kind that writes back cannot be allowed on keys nobody could read: say why.
        if (report) {
            ShowMessage(error, 16);
        }
        return false;
    }
    return true;
}

bool frmSpecifica::TryToSetDefaultKeys(::Specifica& ospec, bool blnSkipCheckSynchronizeBack) {
    const FonteDati* source = fonte();
    if (source == nullptr) {
        return false;
    }
    const int kind = cboType_->currentIndex();
    if (!blnSkipCheckSynchronizeBack) {
        QString connection = source->StringaConnessione();
        // A query that cannot be written back is no obstacle to kind 0, which returns true here
        // without any default ticks; another kind is refused.
        if (!ICanSynchronizeBackThisQuerry(ospec.StringaSql(), connection, true, false)) {
            return kind == 0;
        }
    }
    SourceKeys keys;
    // For kind 0 the keys are only a convenience, so a failed read stays silent, and acceptQuery()
    // ignores the result.
    if (!readKeys(ospec, keys, kind != 0)) {
        return false;
    }
    return applyKeyOutcome(DefaultKeys(keys, chosenColumns(), kind));
}

// Judges the ticks as they stand now, so acceptQuery() calls it after TryToSetDefaultKeys() and
// the default ticks count as chosen.
bool frmSpecifica::CheckIfAllPKeysAreSelected(::Specifica& ospec, bool blnChecked) {
    const FonteDati* source = fonte();
    if (source == nullptr) {
        return false;
    }
    const int kind = cboType_->currentIndex();
    if (kind == 0) {
        return true;
    }
    QString connection = source->StringaConnessione();
    // The switch to publish only still ends this attempt with false; a later call finds kind 0 and
    // returns true at once.
    if (!ICanSynchronizeBackThisQuerry(ospec.StringaSql(), connection, true, false)) {
        setPublishOnly();
        return false;
    }
    SourceKeys keys;
    if (!readKeys(ospec, keys, true)) {
        return false;
    }
    return applyKeyOutcome(
        CheckAllKeysChosen(keys, chosenColumns(), tickedColumns(), kind, blnChecked));
}
