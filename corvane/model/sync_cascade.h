#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What deleting a sync removes besides its row, shared by the deletion of one sync, of a
// data source and of a group: its local and shadow tables (or their links), its objects on
// the SQL Server store, its rows in the satellite tables of the configuration database and
// the custom task groups of the schedule that lost their last task.
namespace corvane::model {

// A sync as the deletions read it from PRG_Specifiche.
struct SyncRow {
    QString name;   // ID_Oggetto
    QString alias;  // ID_Oggettoa
    bool isEBussines = false;
    int syncDatabase = 0;
    int isTxtSync = 0;
    int isZIDuru = 0;
};

// The syncs of `whereClause` (a condition on PRG_Specifiche, e.g. "COD_Fonte = 'x'").
QList<SyncRow> ReadSyncRows(const QString& whereClause);
// Their names.
QStringList SyncNames(const QList<SyncRow>& syncs);

// The name of the engine's stored procedure of a sync on the SQL Server store: the blanks
// of the name become "_", the same rule by which the engine creates it.
QString StoreProcedureName(const QString& syncName);

// The web table of a sync: the sync's name for a web-product or e-commerce sync, otherwise
// its alias when it has one, else its name.
QString WebTableName(const QString& syncName, const QString& alias, bool isEBussines, int isZIDuru);

// Drops [t] and [Sync_t] in Locale.mdb (tables or links); a missing table is no failure.
void DropLocalSyncTables(const QString& syncName);
// On the SQL Server store, when in use: the two tables and the sync's procedure; failures
// (the store unreachable, objects missing) are ignored.
void DropStoreSyncObjects(const QString& syncName);

// Which satellite rows a deletion removes.
struct SatelliteRows {
    bool textLayout = true;  // PRG_TxtSpecification, PRG_TxtCampi
    bool webProduct = true;  // PRG_As, PRG_As_Q
};

// Deletes the sync's rows of Scheduler, PRG_SoloPrelievo (and its note that they wait for
// the user's look), PRG_Eseguibile, its reset left to complete and the note of its reset's
// copy on the web and, as asked, of the text-file and web-product tables.
// `ignoreFailures`: a satellite table that cannot be written does not stop the deletion.
void DeleteSyncSatelliteRows(const QString& syncName, SatelliteRows which, bool ignoreFailures);

// The copies of the web's counted changes that resets of the syncs `names` keep on the web
// (ResetCopyName), as the configuration notes them: read before the syncs are deleted, and
// dropped once they are (DropResetCopies), where they are the program's own. A copy the site
// does not drop is named in the log.
struct NotedResetCopies {
    QList<QPair<QString, short>> copies;  // the sync, the copy's web database
};
NotedResetCopies ResetCopiesOf(const QStringList& names);
void DropResetCopies(const NotedResetCopies& noted);

// Deletes the schedule's custom task groups (way "k") that no task names as its group.
void DeleteOrphanCustomTasks();

}  // namespace corvane::model
