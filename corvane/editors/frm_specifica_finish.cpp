// The database-sync editor's endings: Finish saves the key and the sync, Delete removes the
// sync and keeps its web table, Cancel closes and takes back a sync just created.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/sync_editor_texts.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/busy_cursor.h"
#include "corvane/shell/deleted_sync_tasks.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_marks.h"
#include "corvane/web/web_table_helpers.h"

namespace {

void ShowFailure(const CorvaneError& error) {
    ShowMessage(ErrorBoxText(error), 16);
}

}  // namespace

bool frmSpecifica::saveKey() {
    if (objSpecifica_ == nullptr) {
        return false;
    }
    try {
        const BusyCursor busy;
        objSpecifica_->AggiungiIndice(tickedColumns());
        return true;
    } catch (const CorvaneError& error) {
        ShowFailure(error);
        blnKeySaveFailed_ = true;
        return false;
    }
}

void frmSpecifica::finish() {
    if (objSpecifica_ == nullptr) {
        // Nothing was loaded: there is no sync this window could save.
        return;
    }
    ::Specifica& sync = *objSpecifica_;
    if (!CheckIfAllPKeysAreSelected(sync, true)) {
        return;
    }
    if (tickedColumns().isEmpty()) {
        ShowMessage(SpecificaMessage(QStringLiteral("strmsg4"),
                                     QStringLiteral("Seleziona i campi che compongono la chiave "
                                                    "primaria")),
                    64);
        return;
    }
    // The row limit is checked before anything is written, the key included.
    const std::optional<qint32> rowLimit = ParseRowLimit(txtRighe_->text());
    if (!rowLimit) {
        ShowMessage(SpecificaMessage(QStringLiteral("strrighe"),
                                     QStringLiteral("Il numero massimo di record deve essere un "
                                                    "numero intero da 0 in su.")),
                    64);
        return;
    }
    if (!syncOpen_ && !buildWebTable()) {
        return;
    }
    if (syncOpen_ && rebuildOnFinish_ && !rebuildTables()) {
        return;
    }
    blnKeySaveFailed_ = false;
    if (!saveKey()) {
        return;
    }
    try {
        const BusyCursor busy;
        sync.setStringaSql(txtSql_->toPlainText());
        sync.setMaxRighe(*rowLimit);
        sync.setPriorità(cboPriorita_->currentIndex() == 0 ? 0 : 1);
        sync.setWriteBack(intTipoSync_);
        sync.Salva();
    } catch (const CorvaneError& error) {
        // A sync that was not saved stays open, and nothing says it was created.
        ShowFailure(error);
        return;
    }
    closing_ = true;
    accept();
    if (!syncOpen_) {
        QString menu = TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                       QStringLiteral("kGrSincronizza"),
                                       QStringLiteral("Sincronizza tabelle"));
        menu.remove(u'&');
        ShowMessage(SpecificaMessage(QStringLiteral("strmsg"),
                                     QStringLiteral("Sync creata con successo! Puoi "
                                                    "sincronizzarla dal menu")) +
                        QStringLiteral(" '") + menu + QStringLiteral("'!"),
                    64);
    }
}

bool frmSpecifica::buildWebTable() {
    ::Specifica& sync = *objSpecifica_;
    const int database = sync.SyncDatabase();
    const QString table = sync.WebTableName();
    glngWebDatabase = database;
    // A table of that name the operator agreed to give up in the new-sync wizard goes only
    // now, and on record; a table this window made already is its own.
    if (const std::optional<qint64> rows = webTableBuilt_ ? std::nullopt : WebTableRows(table)) {
        QString err;
        if (!Remote_DoSqlCmd(QStringLiteral("DROP TABLE IF EXISTS `") + table + u'`', err, -1, -1,
                             false, true, database)) {
            if (!err.isEmpty()) {
                ShowMessage(err, 16);
            }
            return false;
        }
        WriteLogOnRecord(SpecificaMessage(QStringLiteral("strtabellawebcancellata"),
                                          QStringLiteral("La tabella web %1 del database web %2 "
                                                         "è stata cancellata con le sue %3 righe: "
                                                         "la nuova sync %4 ne prende il nome."))
                             .arg(table, GetWebDatabaseName(static_cast<short>(database)))
                             .arg(*rows)
                             .arg(sync.ID_Specifica()));
    }
    webTableBuilt_ = true;
    try {
        const BusyCursor busy;
        return sync.CreaStrutturaRemota();
    } catch (const CorvaneError& error) {
        ShowFailure(error);
        return false;
    }
}

bool frmSpecifica::rebuildTables() {
    ::Specifica& sync = *objSpecifica_;
    const int database = sync.SyncDatabase();
    const QString table = sync.WebTableName();
    // Counted before they go, for the record.
    glngWebDatabase = database;
    const std::optional<qint64> rows = WebTableRows(table);
    QString err;
    const std::optional<WaitingWebChanges> waiting =
        CountWaitingWebChanges(static_cast<short>(database), table, err);
    {
        const BusyCursor busy;
        if (!sync.Verifica(false)) {
            return false;
        }
    }
    rebuildOnFinish_ = false;
    QString line =
        SpecificaMessage(QStringLiteral("strtabellawebricostruita"),
                         QStringLiteral("La tabella web %1 del database web %2 è stata "
                                        "cancellata e ricostruita per la nuova query "
                                        "della sync %3."))
            .arg(table, GetWebDatabaseName(static_cast<short>(database)), sync.ID_Specifica());
    if (rows) {
        line += u' ' + SpecificaMessage(QStringLiteral("strrighewebcancellate"),
                                        QStringLiteral("Righe cancellate: %1."))
                           .arg(*rows);
    }
    if (waiting && waiting->any()) {
        line += u' ' + SpecificaMessage(QStringLiteral("strmodifichewebperse"),
                                        QStringLiteral("Modifiche fatte sul web e non ancora "
                                                       "scritte nella fonte dati, perse con la "
                                                       "tabella: %1."))
                           .arg(WaitingWebChangesText(*waiting));
    }
    WriteLogOnRecord(line);
    return true;
}

void frmSpecifica::deleteSync() {
    FonteDati* source = fonte();
    if (objSpecifica_ == nullptr || source == nullptr) {
        return;
    }
    // The sync's tasks go with it: read now, while they are there to be told of.
    const DeletedSyncTasks tasks = DeletedSyncTasksOf({objSpecifica_->ID_Specifica()});
    if (!AskYesNo(
            WithDeletedTasksQuestion(SpecificaMessage(QStringLiteral("stesto3"),
                                                      QStringLiteral("Eliminare la sync '%1'?"))
                                         .arg(objSpecifica_->ID_Specifica()),
                                     tasks),
            kQuestionNoByDefault)) {
        return;
    }
    try {
        const BusyCursor busy;
        const QString name = objSpecifica_->ID_Specifica();
        const int database = objSpecifica_->SyncDatabase();
        // Deleting from the editor never drops the web table, whatever was asked before.
        gblnDeleteWebTable = false;
        source->Specifiche().Elimina(name, true, database);
        objSpecifica_ = nullptr;
    } catch (const CorvaneError& error) {
        ShowFailure(error);
        return;
    }
    TellDeletedSyncTasks(tasks);
    if (gblnAppRunning) {
        closing_ = true;
        accept();
    }
}

void frmSpecifica::cancel() {
    FonteDati* source = fonte();
    DeletedSyncTasks tasks;
    bool deleted = false;
    if (!syncOpen_ && objSpecifica_ != nullptr && source != nullptr &&
        MayDropUnsavedSync(objSpecifica_->ID_Specifica(), tasks)) {
        // The wizard made the row and Next or Verify may have built the local tables: Cancel
        // takes the whole creation back. The web table goes only when a Finish that did not
        // end made it; before that the web's table of that name, if any, was never touched.
        const BusyCursor busy;
        const QString name = objSpecifica_->ID_Specifica();
        const int database = objSpecifica_->SyncDatabase();
        QString err;
        if (webTableBuilt_ &&
            !Remote_DoSqlCmd(
                QStringLiteral("DROP TABLE IF EXISTS `") + objSpecifica_->WebTableName() + u'`',
                err, -1, -1, false, true, database)) {
            WriteLog(QStringLiteral("frmSpecifica: ") + err);
        }
        try {
            source->Specifiche().Elimina(name, false, database);
            deleted = true;
        } catch (const CorvaneError& error) {
            WriteLog(ErrorBoxText(error));
        }
        objSpecifica_ = nullptr;
    }
    if (deleted) {
        TellDeletedSyncTasks(tasks);
    }
    if (syncOpen_ && objSpecifica_ != nullptr) {
        // An existing sync is left as it was saved: the query typed here and not saved must
        // not stay on the sync the program runs.
        try {
            objSpecifica_->AnnullaModifiche();
        } catch (const CorvaneError& error) {
            WriteLog(ErrorBoxText(error));
        }
    }
    closing_ = true;
    QDialog::reject();
}

void frmSpecifica::reject() {
    // Escape and the close box end the window as Cancel does: a new sync is not left half
    // made behind.
    if (!closing_) {
        cancel();
    }
}
