/*
 * Loads, creates and deletes the sync rows of PRG_Specifiche and keeps the in-memory collection
 * items_ in step with them. Init fills the collection from the table, Crea inserts a row and then
 * adds its record, and Elimina deletes the row with its dependent tables and rows and then removes
 * the record. In both changes the database comes first, so a statement that fails leaves items_ as
 * it was. Argument checks raise before any SQL runs, and errors from the database part are passed
 * on through RethrowAs under the method's own source text.
 */
#include "corvane/model/specifiche.h"

#include "corvane/model/config_sql.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/sync_cascade.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"

using namespace corvane::model;

namespace {

const QString kSpecificheForm = QStringLiteral("specifiche");
constexpr int kSyncNameLength = 55;
constexpr int kFonteNameLength = 15;

QString specificheMsg(const char* key, const char* italian) {
    return Message(kSpecificheForm, QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

// Just the names are read, so a loaded record gets its name and parent here and no other value
// from its row. items_ is not emptied first: a second call adds to what is already held.
void Specifiche::Init(const FonteDati* FonteDiAppartenenza) {
    QString sql = QStringLiteral(" SELECT ID_Oggetto ") + QStringLiteral("   FROM PRG_Specifiche");
    if (FonteDiAppartenenza != nullptr) {
        sql += QStringLiteral("    WHERE COD_Fonte = '") +
               Doubled(FonteDiAppartenenza->ID_Fonte()) + u'\'';
    }
    sql += QStringLiteral(" ORDER BY ID_Oggetto");
    const QStringList names = FirstColumn(Locale(), sql);
    for (const QString& name : names) {
        auto record = std::make_unique<Specifica>();
        record->setID_Specifica(name);
        record->setParent(this);
        items_.add(name, std::move(record));
    }
}

Specifica& Specifiche::Crea(const QString& NomeSpecifica, const QString& NomeFonte,
                            const QString& StringaSql, int intWBack, int intSData,
                            qint32 NumeroRecord, qint32 Priorità, bool blnIsEBussines,
                            bool blnIsWithText, bool blnIsZIDuru, const QString& strAliasZk) {
    const QString source = QStringLiteral("Specifiche: Crea");
    const QString name = NomeSpecifica.trimmed();
    const QString fonte = NomeFonte.trimmed();
    const QString query = StringaSql.trimmed();
    const QString alias = strAliasZk.trimmed();
    // Every check runs; the last one that fails is the one reported.
    QString refusal;
    if (name.isEmpty()) {
        refusal = specificheMsg("strmsg0", "Nome della tabella da aggiungere non specificato.");
    }
    if (fonte.isEmpty()) {
        refusal = specificheMsg(
            "strmsg1", "Nome della fonte a cui fa capo la tabella da creare non specificato.");
    }
    if (query.isEmpty()) {
        refusal = specificheMsg("strmsg2", "Stringa di reperimento dati non specificata.");
    }
    if (name.size() > kSyncNameLength) {
        refusal =
            specificheMsg("strmsg3", "Il nome della sync può essere lungo fino a 55 caratteri.");
    }
    if (fonte.size() > kFonteNameLength) {
        refusal =
            specificheMsg("strmsg4", "Il nome della fonte può essere lungo fino a 15 caratteri.");
    }
    if (!refusal.isEmpty()) {
        throw CorvaneError(source, refusal);
    }
    try {
        // With NomeSpecifica "Ordini" and alias "OrdiniZk" the sync is OrdiniZk: the row gets
        // ID_Oggetto 'OrdiniZk' and Id_oggettoA 'Ordini'. Without an alias ID_Oggetto is 'Ordini'
        // and Id_oggettoA is ''.
        const QString syncName = alias.isEmpty() ? name : alias;
        if (FirstValue(Locale(), QStringLiteral(" SELECT ID_Oggetto FROM PRG_Specifiche ") +
                                     QStringLiteral("  WHERE ID_Oggetto = '") + Doubled(syncName) +
                                     u'\'')) {
            throw CorvaneError(
                source, specificheMsg("strmsg5", "La tabella specificata da creare esiste già."));
        }
        // Columns and values are matched by position, so the optional columns must be appended in
        // the same order here and in the VALUES list below: IsTxtSync before IsZIDuru.
        QString sql = QStringLiteral(
            " INSERT INTO PRG_Specifiche ( ID_Oggetto,Id_oggettoA, COD_Fonte, StringaSql, "
            "MaxRighe, [Priorità],WriteBack,SyncDatabase, TypeS ");
        if (blnIsWithText) {
            sql += QStringLiteral(",IsTxtSync ");
        }
        if (blnIsZIDuru) {
            sql += QStringLiteral(",IsZIDuru");
        }
        sql += QStringLiteral(")      VALUES (");
        if (!alias.isEmpty()) {
            sql += u'\'' + Doubled(alias) + u'\'' + QStringLiteral(",'") + Doubled(name) +
                   QStringLiteral("',");
        } else {
            sql += u'\'' + Doubled(name) + QStringLiteral("',") + QStringLiteral("'',");
        }
        sql += QStringLiteral("                '") + Doubled(fonte) + QStringLiteral("',") +
               QStringLiteral("                '") + Doubled(query) + QStringLiteral("',") +
               QStringLiteral("                 ") + QString::number(NumeroRecord) + u',' +
               QStringLiteral("                 ") + QString::number(Priorità) + u',' +
               QStringLiteral("                 ") + QString::number(intWBack) + u',' +
               QStringLiteral("                 ") + QString::number(intSData) + u',' +
               QStringLiteral("                 ") + (blnIsEBussines ? u'1' : u'0');
        if (blnIsWithText) {
            sql += QStringLiteral(",1 ");
        }
        if (blnIsZIDuru) {
            sql += QStringLiteral(",1");
        }
        sql += QStringLiteral("             )");
        // Anything but exactly one inserted row counts as a failure, and the record is built only
        // after this test.
        if (ExecuteCounted(Locale(), sql) != 1) {
            throw CorvaneError(
                source,
                specificheMsg("strmsg6", "Creazione della tabella non avvenuta correttamente."));
        }
        auto record = std::make_unique<Specifica>();
        record->setID_Specifica(syncName);
        record->setIsEBussines(blnIsEBussines);
        record->setNecessitaSalvataggio(false);
        record->setParent(this);
        // The record is moved into items_, which owns it from here on; the caller gets a reference
        // and must not use it once the sync has been removed from the collection.
        return items_.add(syncName, std::move(record));
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

// The two unnamed parameters are ignored: their values change nothing about what is deleted.
void Specifiche::Elimina(const QString& NomeSpecifica, bool /*blnDoNotDeleteWebTable*/,
                         int /*IntMyDB*/) {
    const QString source = QStringLiteral("Specifiche: Elimina");
    const QString name = NomeSpecifica.trimmed();
    QString refusal;
    if (name.isEmpty()) {
        refusal = specificheMsg("strmsg7", "Nome della tabella da eliminare non specificato.");
    }
    if (name.size() > kSyncNameLength) {
        refusal =
            specificheMsg("strmsg8", "Il nome della sync può essere lungo fino a 55 caratteri.");
    }
    if (!refusal.isEmpty()) {
        throw CorvaneError(source, refusal);
    }
    try {
        if (!gblnAppRunning) {
            // Shutting down: nothing is started that could be left half done.
            return;
        }
        // Noted before the transaction opens and dropped only after it commits, so a failed
        // deletion leaves these copies in place.
        const NotedResetCopies resetCopies = ResetCopiesOf({name});
        LocaleTransaction transaction;
        // Exactly one row must go; a name with no row raises here, before the local tables and
        // satellite rows are touched.
        if (ExecuteCounted(Locale(), QStringLiteral(" DELETE FROM PRG_Specifiche ") +
                                         QStringLiteral("  WHERE ID_Oggetto = '") + Doubled(name) +
                                         u'\'') != 1) {
            throw CorvaneError(
                source,
                specificheMsg("strmsg9", "Eliminazione della sync non riuscita correttamente."));
        }
        DropLocalSyncTables(name);
        DeleteSyncSatelliteRows(name, SatelliteRows{}, false);
        DeleteOrphanCustomTasks();
        transaction.commit();
        // Done after the commit, so a failure in the steps above cannot leave the sync's row
        // without its store objects.
        DropStoreSyncObjects(name);
        DropResetCopies(resetCopies);
        SetStatusBar(QString(), 0);
        // The row may exist without a record in items_, for instance when the collection was
        // loaded for another source; then there is nothing to remove. The parent pointer is
        // cleared before the record leaves the collection.
        if (Specifica* record = items_.find(name)) {
            record->setParent(nullptr);
            items_.take(name);
        }
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}
