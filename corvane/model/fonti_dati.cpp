/*
 * Holds the data sources of one group, or of all groups, as owned records under their names, and
 * creates and deletes sources in the configuration database. The database comes first in each
 * change: a record joins the collection once its row is inserted and read back, and leaves it once
 * the deletion is committed. Each record points back to its collection, which is how a rename in
 * FonteDati::Salva reaches the key here.
 */
#include "corvane/model/fonti_dati.h"

#include "corvane/model/config_sql.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/sync_cascade.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"

using namespace corvane::model;

namespace {

const QString kFontiDatiForm = QStringLiteral("fontidati");
// The limit applies to trimmed names, and in Crea to the group name as well: 15 characters pass,
// 16 are refused.
constexpr int kSourceNameLength = 15;

QString msg(const char* key, const char* italian) {
    return Message(kFontiDatiForm, QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

// A null group reads every source. All names are fetched before the first record is loaded, and
// each record then runs its own query. The collection is not cleared first, so this is meant for
// one that is still empty. An error in one record ends the loop, with the earlier ones already
// added.
void FontiDati::Init(const Gruppo* GruppoDiAppartenenza) {
    QString sql = QStringLiteral("   SELECT ID_Fonte FROM PRG_Fonti");
    if (GruppoDiAppartenenza != nullptr) {
        sql += QStringLiteral("    WHERE COD_Gruppo = '") +
               Doubled(GruppoDiAppartenenza->ID_Gruppo()) + u'\'';
    }
    sql += QStringLiteral(" ORDER BY ID_Fonte");
    const QStringList names = FirstColumn(Locale(), sql);
    for (const QString& name : names) {
        auto record = std::make_unique<FonteDati>();
        record->setID_Fonte(name);
        record->setParent(this);
        items_.add(name, std::move(record));
    }
}

FonteDati& FontiDati::Crea(const QString& NomeFonte, const QString& NomeGruppo,
                           const QString& StringaConnessione, const QString& Utente,
                           const QString& Password, bool blnIsGenericFonte, const QString& strLeft,
                           const QString& strRight, const QString& strSepDate,
                           const QString& strSepString, const QString& strConType,
                           bool blnCreateinSyncDB) {
    const QString source = QStringLiteral("FontiDati: Crea");
    const QString name = NomeFonte.trimmed();
    const QString group = NomeGruppo.trimmed();
    const QString connection = StringaConnessione.trimmed();
    const QString user = Utente.trimmed();
    const QString password = Password.trimmed();
    // Each failed check overwrites the message before it, so the last one wins: with both the name
    // and the connection string empty, the operator reads only about the connection string.
    QString refusal;
    if (name.isEmpty()) {
        refusal = msg("strmsg0", "Nome della fonte da aggiungere non specificato.");
    }
    if (group.isEmpty()) {
        refusal =
            msg("strmsg1", "Nome del gruppo a cui fa capo la fonte da creare non specificato.");
    }
    if (connection.isEmpty()) {
        refusal = msg("strmsg2", "Stringa di connessione non specificata.");
    }
    if (name.size() > kSourceNameLength) {
        refusal = msg("strmsg3", "Il nome della fonte può essere lungo fino a 15 caratteri.");
    }
    if (group.size() > kSourceNameLength) {
        refusal = msg("strmsg4", "Il nome del gruppo può essere lungo fino a 15 caratteri.");
    }
    if (!refusal.isEmpty()) {
        throw CorvaneError(source, refusal);
    }
    try {
        // Looking first gives a taken name its own message; otherwise it would surface as the
        // database's error on the INSERT.
        if (FirstValue(Locale(), QStringLiteral(" SELECT ID_Fonte FROM PRG_Fonti ") +
                                     QStringLiteral("  WHERE ID_Fonte = '") + Doubled(name) +
                                     u'\'')) {
            throw CorvaneError(source,
                               msg("strmsg5", "La fonte dati specificata da creare esiste già."));
        }
        const auto optional = [](const QString& value) {
            return value.isEmpty() ? QStringLiteral(",''")
                                   : QStringLiteral(",'") + Doubled(value) + u'\'';
        };
        QString sql =
            QStringLiteral(" INSERT INTO PRG_Fonti (ID_Fonte, Utente, Pass, Stringa, COD_Gruppo ");
        // The column here and its value ",1" further down depend on the same flag. They must be
        // added or left out together, or the column list and the values no longer match.
        if (blnIsGenericFonte) {
            sql += QStringLiteral(",IsGeneric ");
        }
        sql += QStringLiteral(",dleft,dright,dString,dDate,con_type") +
               QStringLiteral(")      VALUES (") + QStringLiteral("                '") +
               Doubled(name) + QStringLiteral("',") + QStringLiteral("                '") +
               Doubled(user) + QStringLiteral("',") + QStringLiteral("                '") +
               Doubled(password) + QStringLiteral("',") + QStringLiteral("                '") +
               Doubled(connection) + QStringLiteral("',") + QStringLiteral("                '") +
               Doubled(group) + u'\'';
        if (blnIsGenericFonte) {
            sql += QStringLiteral(",1");
        }
        // The values follow the column list, where dString stands before dDate. That is the
        // reverse of the parameter order, in which strSepDate comes first.
        sql +=
            optional(strLeft) + optional(strRight) + optional(strSepString) + optional(strSepDate);
        // An empty type is stored as NULL, whereas the four values before it become ''. FonteDati
        // reads both as empty.
        sql += strConType.isEmpty() ? QStringLiteral(",NULL")
                                    : QStringLiteral(",'") + Doubled(strConType) + u'\'';
        sql += QStringLiteral("             )");
        if (ExecuteCounted(Locale(), sql) != 1) {
            throw CorvaneError(source,
                               msg("strmsg6", "Creazione della fonte non avvenuta correttamente."));
        }
        // The record is loaded from the new row and not filled from the arguments, so it holds
        // what the database stored and starts out unmarked.
        auto record = std::make_unique<FonteDati>();
        record->setID_Fonte(name);
        record->setParent(this);
        FonteDati& added = items_.add(name, std::move(record));
        if (blnCreateinSyncDB) {
            added.CreaInSyncDB();
        }
        return added;
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

// Works in three stages: it collects the syncs of the source, deletes them and the source in one
// transaction, then clears up what lies outside that transaction. The syncs are listed first
// because their names are still needed after their rows are gone.
void FontiDati::Elimina(const QString& NomeFonte, bool /*blnDeleteWebTables*/) {
    const QString source = QStringLiteral("FontiDati: Elimina");
    const QString name = NomeFonte.trimmed();
    QString refusal;
    if (name.isEmpty()) {
        refusal = msg("strmsg8", "Nome del gruppo da eliminare non specificato.");
    }
    if (name.size() > kSourceNameLength) {
        refusal = msg("strmsg7", "Il nome del gruppo può essere lungo fino a 15 caratteri.");
    }
    if (!refusal.isEmpty()) {
        throw CorvaneError(source, refusal);
    }
    try {
        const QList<SyncRow> syncs =
            ReadSyncRows(QStringLiteral("COD_Fonte = '") + Doubled(name) + u'\'');
        if (!gblnAppRunning) {
            return;  // shutting down: nothing is started that could be left half done
        }
        const NotedResetCopies resetCopies = ResetCopiesOf(SyncNames(syncs));
        LocaleTransaction transaction;
        for (const SyncRow& sync : syncs) {
            DropLocalSyncTables(sync.name);
            DeleteSyncSatelliteRows(sync.name, SatelliteRows{sync.isTxtSync > 0, sync.isZIDuru > 0},
                                    true);
        }
        // The number of syncs deleted is not checked, since a source may have none. The source
        // itself must count exactly one row; otherwise the exception leaves before commit() and
        // the deleted sync rows come back as well.
        ExecuteCounted(Locale(), QStringLiteral(" DELETE FROM PRG_Specifiche ") +
                                     QStringLiteral("  WHERE COD_Fonte = '") + Doubled(name) +
                                     u'\'');
        if (ExecuteCounted(Locale(), QStringLiteral(" DELETE FROM PRG_Fonti ") +
                                         QStringLiteral("  WHERE ID_Fonte = '") + Doubled(name) +
                                         u'\'') != 1) {
            throw CorvaneError(
                source,
                msg("strmsg9", "Eliminazione della fonte dati non riuscita correttamente."));
        }
        DeleteOrphanCustomTasks();
        transaction.commit();
        // This waits for the commit, so that a rollback cannot bring back syncs whose objects here
        // have already been dropped.
        for (const SyncRow& sync : syncs) {
            DropStoreSyncObjects(sync.name);
        }
        DropResetCopies(resetCopies);
        // A placeholder source never had a stored connection: none deleted is no failure.
        ExecuteIgnoringErrors(gcnnSyncDB.get(),
                              QStringLiteral("Delete from ") + QStringLiteral("App_Connections") +
                                  QStringLiteral(" where con_name = '") + Doubled(name) + u'\'');
        SetStatusBar(QString(), 0);
        // The deletion works from the database, so the source may be absent from this collection,
        // for example when it was filled for another group.
        if (FonteDati* record = items_.find(name)) {
            record->setParent(nullptr);
            items_.take(name);
        }
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

// The database is asked, not the collection, so syncs of sources outside this group are found too.
// An unknown sync and one with a NULL source both give an empty string.
QString FontiDati::IdentificaFonte(const QString& NomeSpecifica) const {
    const auto value = FirstValue(
        Locale(), QStringLiteral(" SELECT COD_Fonte FROM PRG_Specifiche ") +
                      QStringLiteral("  WHERE ID_Oggetto = '") + Doubled(NomeSpecifica) + u'\'');
    return value && !value->isNull() ? value->toString() : QString();
}
