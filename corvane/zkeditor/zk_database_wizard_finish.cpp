// Finish of the web-product sync wizard: the checks, the sync's tables and the stored map.

#include "corvane/zkeditor/zk_database_wizard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/key_rules.h"
#include "corvane/editors/source_keys.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/remote_sql.h"
#include "corvane/zkeditor/column_type_rules.h"
#include "corvane/zkeditor/default_values.h"
#include "corvane/zkeditor/finish_checks.h"
#include "corvane/zkeditor/kept_local_rows.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "corvane/zkeditor/zk_database_wizard_parts.h"
#include "platform/ado/connection_string.h"

using namespace zk_wizard;

bool frmZKDatabase::finish() {
    saveUsersFlag();
    const QList<ColumnMapRow> map = currentMap();
    const int type = cboType->currentIndex();
    FinishChoices choices;
    choices.openedSync = opened_;
    choices.contactsTable = contacts_;
    choices.existingSeries = optExistingSeries->isChecked();
    choices.seriesCode =
        choices.existingSeries ? cboSeries->currentText() : txtSerie->text().trimmed();
    const int picked = cboSeries->currentIndex();
    choices.seriesHasKeys =
        !choices.existingSeries || picked < 0 || !series_.value(picked).keyColumns.isEmpty();
    choices.personsWithParent = persons_ && !sync_->Id_OggettoParent().isEmpty();
    choices.syncType = type;
    choices.map = map;
    for (const LocalColumnInfo& l : localColumns_) {
        choices.localColumns.append(l.name);
    }
    try {
        if (contacts_ && !opened_ && !choices.seriesCode.isEmpty()) {
            choices.seriesTaken =
                IsSeriesTaken(choices.seriesCode, persons_ ? "P" : "C", syncName_);
        }
    } catch (const std::exception& error) {
        ShowMessage(ErrorBoxText(error), 16);
        return false;
    }
    const FinishProblem problem = CheckBeforeFinish(choices);
    if (!problem.ok()) {
        ShowMessage(problem.text, 64);
        if (problem.row >= 0) {
            TDBRel->setCurrentCell(problem.row, 0);
        }
        return false;
    }
    if (type != static_cast<int>(ZkSyncType::PublishOnly)) {
        QList<QString> locals;
        for (const ColumnMapRow& row : map) {
            locals.append(row.localColumn);
        }
        const QString repeated = RepeatedLocalColumn(locals);
        if (!checkPairs(map)) {
            return false;
        }
        if (!repeated.isEmpty()) {
            ShowMessage(Text("frmzkdatabase", "strmsg27",
                             "Sincronizarea unei coloane locale cu doua coloane din tabela Web "
                             "nu este posibila pentru acest tip de sincronizare! (Coloana") +
                            QLatin1Char(' ') + repeated + QLatin1Char(')'),
                        64);
            return false;
        }
    }
    if (!sourceKeysFilled(map)) {
        return false;
    }
    QList<MappedColumn> mapped;
    for (const ColumnMapRow& row : map) {
        mapped.append({row.webColumn, row.localColumn});
    }
    const ComposedQuery composed = ComposeSql(sourceStatement(), mapped, quoting_);
    if (!composed.ok()) {
        ShowMessage(composed.error, 64);
        return false;
    }
    // The local copy and its shadow table come first, from the rebuilt query's columns and
    // keyed on the map's key (the site's table keeps its own): a map whose tables cannot be
    // built is not stored, and the operator stays on the page. An opened sync whose pairs
    // stayed keeps its tables and their rows.
    const bool mapChanged = !opened_ || MapSignature(map) != openedSignature_;
    // The direct provider the operator accepted becomes the data source's now; the tables are
    // built over it. Should they fail, the data source reads as before.
    const bool providerMoved = connection_ != storedConnection_;
    if (providerMoved) {
        StoreDataSourceConnection(sync_->NomeFonte(), connection_);
    }
    // An opened sync's rows go into its new local copy, so that the next run still tells
    // the source's deletions since its last run from the web's rows.
    const bool keepRows = opened_ && mapChanged;
    QString error;
    if (keepRows && !SetLocalRowsAside(syncName_, &error)) {
        ShowMessage(error, 16);
        return false;
    }
    if (mapChanged && !rebuildTables(map, composed.sql)) {
        DropLocalRowsAside(syncName_);
        if (providerMoved) {
            StoreDataSourceConnection(sync_->NomeFonte(), storedConnection_);
        }
        return false;
    }
    const bool rowsKept =
        keepRows &&
        CarryLocalRowsBack(syncName_, static_cast<short>(sync_->SyncDatabase()), &error);
    if (!error.isEmpty()) {
        ShowMessage(error, 16);
        error.clear();
    }
    storedConnection_ = connection_;
    ZkSyncDefinition definition;
    definition.source.oneTable = optOneTable->isChecked();
    definition.source.table = cboTabelle->currentText();
    definition.source.query = rtbQuery->toPlainText();
    definition.syncType = type;
    definition.priority = cboPriorita->currentIndex();
    definition.webColumns = webColumns_;
    definition.localColumns = localColumns_;
    definition.map = map;
    if (contacts_ && !opened_) {
        sync_->setContactsSerie(choices.seriesCode);
    }
    if (contacts_) {
        // Emptied too when no link column is mapped any more: the publishing reads it.
        sync_->setLinkFieldsParent(LinkFieldsParent(map));
    }
    if (!SaveColumnMap(*sync_, definition, composed.sql, &error)) {
        ShowMessage(error, 16);
        return false;
    }
    saved_ = true;
    const QString alias = sync_->AliasSync();
    if (!opened_ && !alias.isEmpty() && !SyncDatabasesDiffer(alias, syncName_) &&
        !MakeExplicitAlias(alias, &error)) {
        ShowMessage(error, 16);
    }
    // New tables that start empty take the web rows in again as new; kept rows need not.
    if (mapChanged && !rowsKept) {
        markWebRowsNew();
    }
    closeSaved();
    return true;
}

bool frmZKDatabase::rebuildTables(const QList<ColumnMapRow>& map, const QString& query) {
    QStringList keys;
    for (const ColumnMapRow& row : map) {
        if (row.isKey && !row.localColumn.trimmed().isEmpty()) {
            keys.append(row.webColumn);
        }
    }
    // The tables are built from the query the sync holds; it keeps the stored one until the
    // map is stored, so that no later save writes a query whose tables are not there.
    const QString stored = sync_->StringaSql();
    sync_->setStringaSql(query);
    bool built = false;
    try {
        // Verifica says itself why it fails.
        built = sync_->Verifica(true);
        if (built) {
            sync_->SetTabella(sync_->ID_Specifica());
            built = sync_->AggiungiIndice(keys);
        }
    } catch (const std::exception& failure) {
        ShowMessage(ErrorBoxText(failure), 16);
        built = false;
    }
    if (!built) {
        sync_->setStringaSql(stored);
    }
    return built;
}

void frmZKDatabase::markWebRowsNew() {
    // Rows the web table already holds come into the new local copy at the next run. A sync
    // that feeds another's table (the contacts' series syncs among them) leaves it alone.
    if (!sync_->AliasSync().trimmed().isEmpty()) {
        return;
    }
    const bool contacts = syncName_ == QLatin1String("zk_contacts");
    QString error;
    if (!SendSQLCommandToWeb(
            WebRowsAsNewStatement(syncName_, contacts ? sync_->ContactsSerie() : QString(),
                                  sync_->TipoSerie() != QLatin1String("C"), Remote_Version()),
            error, static_cast<short>(sync_->SyncDatabase())) &&
        !error.isEmpty()) {
        ShowMessage(error, 16);
    }
}

bool frmZKDatabase::sourceKeysFilled(const QList<ColumnMapRow>& map) {
    const int type = cboType->currentIndex();
    if (type == static_cast<int>(ZkSyncType::PublishOnly)) {
        return true;
    }
    // The keys are read the way the sync editor reads them, from a database file, SQL
    // Server or Oracle; a source of another kind is let through unread.
    const QString kind = platform::ado::databaseKindOf(connection_);
    if (kind != QLatin1String("ACCESS") && kind != QLatin1String("SQL SERVER") &&
        kind != QLatin1String("ORACLE")) {
        return true;
    }
    QStringList filled;
    for (const ColumnMapRow& row : map) {
        if (!row.localColumn.trimmed().isEmpty()) {
            filled.append(row.localColumn);
        }
    }
    if (IsFetchOnly(type)) {
        DefaultValues defaults;
        if (defaults.load(syncName_)) {
            for (const DefaultValues::Field& field : defaults.fields()) {
                if (!field.value.isEmpty()) {
                    filled.append(field.name);
                }
            }
        }
    }
    SourceKeys keys;
    QString error;
    if (!ReadSourceKeys(connection_, user_, password_, sourceStatement(), keys, &error)) {
        // A source that cannot be read cannot be shown to take the rows back.
        ShowMessage(error, 16);
        return false;
    }
    const KeyOutcome outcome = CheckAllKeysChosen(keys, filled, {}, type, false);
    if (!outcome.accepted) {
        ShowMessage(outcome.message, 64);
        return false;
    }
    return true;
}
