#include "corvane/model/sync_cascade.h"

#include "corvane/model/config_sql.h"
#include "corvane/model/linked_tables.h"
#include "corvane/model/pending_reset.h"
#include "corvane/model/reset_copy_note.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/web/reset_copy.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace corvane::model {

namespace {

int intValue(const QVariant& value) {
    return value.isNull() ? 0 : value.toInt();
}

void deleteRows(const QString& sql, bool ignoreFailures) {
    if (ignoreFailures) {
        ExecuteIgnoringErrors(&Locale(), sql);
    } else {
        ExecuteCounted(Locale(), sql);
    }
}

}  // namespace

QList<SyncRow> ReadSyncRows(const QString& whereClause) {
    platform::ado::Recordset rst;
    const QString sql = QStringLiteral(
                            "SELECT DISTINCT ID_Oggetto, ID_Oggettoa, TypeS, SyncDatabase, "
                            "IsTxtSync, IsZIDuru FROM PRG_Specifiche WHERE ") +
                        whereClause + QStringLiteral(" ORDER BY ID_Oggetto");
    if (!rst.Open(sql, Locale())) {
        throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale.mdb"), rst.LastError());
    }
    QList<SyncRow> rows;
    for (; !rst.Eof(); rst.MoveNext()) {
        SyncRow row;
        row.name = rst.Value(QStringLiteral("ID_Oggetto")).toString();
        row.alias = rst.Value(QStringLiteral("ID_Oggettoa")).toString();
        row.isEBussines = intValue(rst.Value(QStringLiteral("TypeS"))) != 0;
        row.syncDatabase = intValue(rst.Value(QStringLiteral("SyncDatabase")));
        row.isTxtSync = intValue(rst.Value(QStringLiteral("IsTxtSync")));
        row.isZIDuru = intValue(rst.Value(QStringLiteral("IsZIDuru")));
        rows.append(row);
    }
    return rows;
}

QStringList SyncNames(const QList<SyncRow>& syncs) {
    QStringList names;
    for (const SyncRow& sync : syncs) {
        names.append(sync.name);
    }
    return names;
}

QString StoreProcedureName(const QString& syncName) {
    QString name = syncName;
    name.replace(u' ', u'_');
    return QStringLiteral("velmor_") + name;
}

QString WebTableName(const QString& syncName, const QString& alias, bool isEBussines,
                     int isZIDuru) {
    if (isZIDuru != 0 || isEBussines || alias.isEmpty()) {
        return syncName;
    }
    return alias;
}

void DropLocalSyncTables(const QString& syncName) {
    // The third is the rows a run keeps from before it (the engine's RowsBeforeRun), the
    // fourth the web's rows a stopped write-back delivered, the fifth what a write-back's
    // settlement makes of the local copy (WrittenBackRows), the sixth a check owed for rows
    // the web lost (LostWebRowsCheckTable).
    for (const QString& table :
         {syncName, QStringLiteral("Sync_") + syncName, QStringLiteral("SyncPrima_") + syncName,
          QStringLiteral("SyncConsegnati_") + syncName, QStringLiteral("SyncScritti_") + syncName,
          QStringLiteral("SyncVerificaWeb_") + syncName}) {
        ExecuteIgnoringErrors(&Locale(), QStringLiteral("DROP TABLE IF EXISTS [") + table + u']');
        RemoveLinkDefinition(table);
    }
}

void DropStoreSyncObjects(const QString& syncName) {
    if (!gblnUseSQLServer) {
        return;
    }
    ExecuteOnStore(QStringLiteral("Drop table [") + syncName + u']');
    ExecuteOnStore(QStringLiteral("Drop table [Sync_") + syncName + u']');
    ExecuteOnStore(QStringLiteral("Drop procedure [") + StoreProcedureName(syncName) + u']');
}

void DeleteSyncSatelliteRows(const QString& syncName, SatelliteRows which, bool ignoreFailures) {
    const QString name = Doubled(syncName);
    const auto byObject = [&](const QString& table) {
        deleteRows(QStringLiteral("Delete from ") + table +
                       QStringLiteral(" where id_oggetto = '") + name + u'\'',
                   ignoreFailures);
    };
    // A folder sync or custom group of the same name keeps its tasks.
    deleteRows(QStringLiteral("Delete from Scheduler where sync = '") + name +
                   QStringLiteral("' and (sway is null or sway not in ('c', 'k'))"),
               ignoreFailures);
    if (which.textLayout) {
        byObject(QStringLiteral("Prg_TxtSpecification"));
        byObject(QStringLiteral("PRG_TxtCampi"));
    }
    if (which.webProduct) {
        byObject(QStringLiteral("Prg_As"));
        byObject(QStringLiteral("Prg_As_Q"));
    }
    byObject(QStringLiteral("PRG_SoloPrelievo"));
    byObject(QStringLiteral("PRG_Eseguibile"));
    // A configuration older than the note has no such table.
    ExecuteIgnoringErrors(&Locale(),
                          QStringLiteral("Delete from PRG_SoloPrelievoDaRivedere where id_oggetto "
                                         "= '") +
                              name + u'\'');
    // A reset left to complete goes with its sync: a new sync of the name starts afresh. A
    // configuration that never reset a sync has no such table.
    ExecuteIgnoringErrors(&Locale(), ForgetPendingResetStatement(syncName));
    ExecuteIgnoringErrors(&Locale(), ForgetResetCopyNoteStatement(syncName));
}

NotedResetCopies ResetCopiesOf(const QStringList& names) {
    NotedResetCopies noted;
    for (const QString& name : names) {
        QString error;
        if (const std::optional<short> webDatabase = NotedResetCopy(name, &error)) {
            noted.copies.append({name, *webDatabase});
        } else if (!error.isEmpty()) {
            WriteLog(QStringLiteral("ResetCopiesOf: ") + error);
        }
    }
    return noted;
}

void DropResetCopies(const NotedResetCopies& noted) {
    for (const auto& [sync, webDatabase] : noted.copies) {
        if (QString error; !DropResetCopy(webDatabase, sync, &error)) {
            WriteLog(ResetCopyLeftText(webDatabase, sync, error));
        }
    }
}

void DeleteOrphanCustomTasks() {
    // Tasks of one sync have no FatherId; a NOT IN over a list holding Null matches no row,
    // so the Nulls are left out of the list.
    ExecuteCounted(Locale(),
                   QStringLiteral("Delete FROM [Scheduler] where [sway] = 'k' and [id] not in "
                                  "(Select [fatherid] from [scheduler] where [fatherid] is not "
                                  "null)"));
}

}  // namespace corvane::model
