/*
 * Keeps the groups of PRG_Gruppi in step between the database and an in-memory tree. Constructing
 * Gruppi reads the names in order and builds one Gruppo per row, which loads its data sources
 * either at once or on the first call of FontiDati(). Crea and Elimina check the trimmed name,
 * change the database and only then the collection. Salva likewise updates the row first and then
 * has the parent rekey its entry, so a refused statement leaves the tree as it was.
 */
#include "corvane/model/gruppi.h"

#include "corvane/model/config_sql.h"
#include "corvane/model/sync_cascade.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_sql.h"
#include "platform/ado/recordset.h"

using namespace corvane::model;

std::unique_ptr<Gruppi> gobjGruppi;

namespace {

// Compared with the length of the trimmed name. The messages in Crea and Elimina spell out the 15
// in their text, so they have to change together with this value.
constexpr int kGroupNameLength = 15;

QString groupsMsg(const char* key, const char* italian) {
    return Message(QStringLiteral("gruppi"), QString::fromLatin1(key), QString::fromUtf8(italian));
}

// The same lookup as groupsMsg but under the form "gruppo". The two forms number their keys
// separately: "strmsg0" is one text here and another there.
QString groupMsg(const char* key, const char* italian) {
    return Message(QStringLiteral("gruppo"), QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

// The name is stored first because Init is handed this group to find the sources that belong to
// it. The new collection is filled in a local pointer and becomes the group's own only after every
// source has read its syncs.
void Gruppo::setID_Gruppo(const QString& vData) {
    idGruppo_ = vData;
    fontiDati_.reset();
    sourcesPending_ = false;
    auto sources = std::make_unique<::FontiDati>();
    sources->Init(this);
    // The whole tree: every source's syncs are read now, and one that cannot be read fails
    // the load as the source's own failure.
    for (const QString& name : sources->Elenco()) {
        try {
            sources->Item(name).Specifiche();
        } catch (const CorvaneError& error) {
            RethrowAs(QStringLiteral("FonteDati: ID_Fonte"), error);
        }
    }
    fontiDati_ = std::move(sources);
}

// An empty collection stands in until the first call of FontiDati(), and sourcesPending_ marks it
// as not yet read. A group whose sources cannot be read therefore fails at that first use, not
// while the tree is built.
void Gruppo::setID_GruppoOnDemand(const QString& vData) {
    idGruppo_ = vData;
    fontiDati_ = std::make_unique<::FontiDati>();
    sourcesPending_ = true;
}

::FontiDati& Gruppo::FontiDati() const {
    // The flag is cleared only after Init has succeeded. A failed load raises, keeps the
    // placeholder and is tried again by the next call; after a successful one the same collection
    // is returned without reading again.
    if (sourcesPending_) {
        auto sources = std::make_unique<::FontiDati>();
        sources->Init(this);
        fontiDati_ = std::move(sources);
        sourcesPending_ = false;
    }
    return *fontiDati_;
}

bool Gruppo::Salva(QString& NomeGruppo) {
    const QString source = QStringLiteral("Gruppo: Salva");
    // With an empty NomeGruppo the UPDATE sets ID_Gruppo to the value it already has. It must
    // still hit one row, so even this call checks that the group exists in the database.
    const QString name = NomeGruppo.isEmpty() ? idGruppo_ : NomeGruppo;
    if (name.isEmpty()) {
        throw CorvaneError(
            source,
            groupMsg("strmsg0", "Specificare il nome con cui si intende salvare il gruppo."));
    }
    platform::ado::Connection& locale = Locale();
    qint64 changed = 0;
    const QString sql = QStringLiteral(" UPDATE PRG_Gruppi ") +
                        QStringLiteral("    SET ID_Gruppo = '") + Doubled(name) + u'\'' +
                        QStringLiteral("  WHERE ID_Gruppo = '") + Doubled(idGruppo_) + u'\'';
    if (!locale.Execute(sql, &changed)) {
        const QString failure = locale.LastError();
        // The error text is what tells a taken name from any other failure. Only the taken name is
        // answered with a message and false; the rest raise.
        if (IsKeyViolation(failure)) {
            const QString taken =
                QStringLiteral("Il gruppo indicato da salvare esiste già.(-2147467259)");
            ShowOrLog(taken, 16);
            return false;
        }
        throw CorvaneError(source, ErrorText(DatabaseError(locale)));
    }
    // The count is 0 when no row carries idGruppo_ any more. Checking it here keeps the parent's
    // key and the name in memory from moving to a name the database does not have.
    if (changed != 1) {
        throw CorvaneError(
            source, groupMsg("strmsg1", "Salvataggio del gruppo non avvenuto correttamente."));
    }
    // The parent still files this group under the old name, so the rekeying has to come before
    // idGruppo_ is overwritten. A group with no parent set has no entry to rekey.
    if (parent_ != nullptr) {
        parent_->CambiaChiave(idGruppo_, name);
    }
    idGruppo_ = name;
    NomeGruppo = name;
    return true;
}

Gruppi::Gruppi(Loading loading) {
    try {
        const QStringList names = FirstColumn(Locale(), QStringLiteral("   SELECT ID_Gruppo") +
                                                            QStringLiteral("     FROM PRG_Gruppi") +
                                                            QStringLiteral(" ORDER BY ID_Gruppo"));
        for (const QString& name : names) {
            auto group = std::make_unique<Gruppo>();
            if (loading == Loading::OnDemand) {
                group->setID_GruppoOnDemand(name);
            } else {
                group->setID_Gruppo(name);
            }
            group->setParent(this);
            items_.add(name, std::move(group));
        }
    } catch (const CorvaneError& error) {
        shellUi().showMessage(error.source + QStringLiteral(" - ") +
                                  QStringLiteral("Gruppi_initialize:") + QStringLiteral("\r\n") +
                                  error.description + u'(' + QString::number(error.number) + u')',
                              0, AppTitle());
        // The new source "Gruppi" replaces the original one, so the original is put in front of
        // the description; otherwise the caller could not tell which step of the load failed.
        throw CorvaneError(error.number, QStringLiteral("Gruppi"),
                           error.source + QStringLiteral(" - ") + error.description);
    }
}

Gruppo& Gruppi::Crea(const QString& NomeGruppo) {
    const QString source = QStringLiteral("Gruppo: Crea");
    const QString name = NomeGruppo.trimmed();
    if (name.isEmpty()) {
        throw CorvaneError(source,
                           groupsMsg("strmsg0", "Nome del gruppo da aggiungere non specificato."));
    }
    // Measured after trimming: 15 characters pass and 16 are refused, while blanks around the name
    // do not count.
    if (name.size() > kGroupNameLength) {
        throw CorvaneError(
            source,
            groupsMsg("strmsg1", "Il nome del gruppo può essere lungo fino a 15 caratteri."));
    }
    try {
        // The test is for a row being found, whatever its value. Asking before the INSERT gives a
        // taken name its own message instead of a database error.
        if (FirstValue(Locale(), QStringLiteral(" SELECT ID_Gruppo FROM PRG_Gruppi ") +
                                     QStringLiteral("  WHERE ID_Gruppo = '") + Doubled(name) +
                                     u'\'')) {
            throw CorvaneError(source,
                               groupsMsg("strmsg2", "Il gruppo indicato da creare esiste già."));
        }
        if (ExecuteCounted(Locale(), QStringLiteral(" INSERT INTO PRG_Gruppi (ID_Gruppo) ") +
                                         QStringLiteral("      VALUES ('") + Doubled(name) +
                                         QStringLiteral("')")) != 1) {
            throw CorvaneError(
                source, groupsMsg("strmsg3", "Creazione del gruppo non avvenuta correttamente."));
        }
        auto group = std::make_unique<Gruppo>();
        // This is the full load, so a new group has its sources read rather than pending,
        // whichever Loading the tree was built with.
        group->setID_Gruppo(name);
        group->setParent(this);
        return items_.add(name, std::move(group));
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

// The syncs and the source names are read first, because the later deletes remove the rows they
// come from. Then come the web tables, the local configuration in one transaction, and last the
// store objects, the stored connections and the entry in the collection.
void Gruppi::Elimina(const QString& NomeGruppo, bool blnDeleteWebTables) {
    const QString source = QStringLiteral("Gruppo: Elimina");
    const QString name = NomeGruppo.trimmed();
    if (name.isEmpty()) {
        throw CorvaneError(source,
                           groupsMsg("strmsg4", "Nome del gruppo da eliminare non specificato."));
    }
    if (name.size() > kGroupNameLength) {
        throw CorvaneError(
            source,
            groupsMsg("strmsg5", "Il nome del gruppo può essere lungo fino a 15 caratteri."));
    }
    try {
        const QList<SyncRow> syncs = ReadSyncRows(
            QStringLiteral("COD_Fonte IN (SELECT ID_Fonte FROM PRG_Fonti WHERE COD_Gruppo = '") +
            Doubled(name) + QStringLiteral("')"));
        QStringList sources;
        {
            // The inner block ends the recordset's life before the transaction deletes from the
            // table it reads.
            platform::ado::Recordset rst;
            if (rst.Open(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti WHERE COD_Gruppo = '") +
                             Doubled(name) + u'\'',
                         Locale())) {
                for (; !rst.Eof(); rst.MoveNext()) {
                    sources.append(rst.Value(0).toString());
                }
            }
        }
        // The web tables go first: a request that fails stops the deletion while the
        // configuration still describes every sync.
        if (blnDeleteWebTables) {
            for (const SyncRow& sync : syncs) {
                if (sync.isEBussines) {
                    continue;
                }
                QString err;
                const QString table = WebTableName(sync.name, sync.alias, false, sync.isZIDuru);
                // With "if exists", a deletion started again after a failed request passes over
                // the tables the earlier attempt already dropped.
                if (!Remote_DoSqlCmd(QStringLiteral("drop table if exists `") + table + u'`', err,
                                     -1, -1, false, true, sync.syncDatabase)) {
                    if (!gblnAppRunning) {
                        return;
                    }
                    throw CorvaneError(source, err);
                }
                SetStatusBar(QString(), 0);
            }
        }
        // The last way out before local data is touched. Web tables dropped by the loop above stay
        // dropped.
        if (!gblnAppRunning) {
            return;
        }
        // Noted before the rows are deleted but used only after the commit, so a deletion that
        // fails in between leaves the copies in place.
        const NotedResetCopies resetCopies = ResetCopiesOf(SyncNames(syncs));
        LocaleTransaction transaction;
        for (const SyncRow& sync : syncs) {
            DropLocalSyncTables(sync.name);
            DeleteSyncSatelliteRows(sync.name, SatelliteRows{}, true);
            ExecuteCounted(Locale(), QStringLiteral(" DELETE FROM PRG_Specifiche ") +
                                         QStringLiteral("  WHERE ID_Oggetto = '") +
                                         Doubled(sync.name) + u'\'');
        }
        DeleteOrphanCustomTasks();
        // The group's data-source rows go with it (the relationship cascades).
        if (ExecuteCounted(Locale(), QStringLiteral(" DELETE FROM PRG_Gruppi ") +
                                         QStringLiteral("  WHERE ID_Gruppo = '") + Doubled(name) +
                                         u'\'') != 1) {
            // Any count but 1, such as 0 for a name with no row, leaves before commit(), so the
            // sync deletions made above are not committed either.
            throw CorvaneError(
                source,
                groupsMsg("strmsg6", "Eliminazione del gruppo non riuscita correttamente."));
        }
        transaction.commit();
        // Placed after the commit so that a failure in the transaction does not cost the syncs
        // their store objects.
        for (const SyncRow& sync : syncs) {
            DropStoreSyncObjects(sync.name);
        }
        DropResetCopies(resetCopies);
        // The stored connections mirror the group's sources, which are gone.
        for (const QString& fonte : sources) {
            ExecuteIgnoringErrors(gcnnSyncDB.get(),
                                  QStringLiteral("Delete from App_Connections where con_name = '") +
                                      Doubled(fonte) + u'\'');
        }
        SetStatusBar(QString(), 0);
        // The row may have existed without an entry in this tree, so a name that is not found is
        // passed over.
        if (Gruppo* group = items_.find(name)) {
            group->setParent(nullptr);
            items_.take(name);
        }
    } catch (const CorvaneError& error) {
        RethrowAs(source, error);
    }
}

// The result is "" both when no source has that name and when its COD_Gruppo is null. NomeFonte is
// compared as given, without trimming.
QString Gruppi::IdentificaGruppo(const QString& NomeFonte) const {
    const auto value = FirstValue(Locale(), QStringLiteral(" SELECT COD_Gruppo FROM PRG_Fonti ") +
                                                QStringLiteral("  WHERE ID_Fonte = '") +
                                                Doubled(NomeFonte) + u'\'');
    return value && !value->isNull() ? value->toString() : QString();
}
