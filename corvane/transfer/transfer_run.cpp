#include "corvane/transfer/transfer_run.h"

#include <malloc.h>
#include <QDateTime>
#include <QScopeGuard>
#include <QSqlQuery>

#include "corvane/engine/sync_services.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/copy_package.h"
#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/read_back.h"
#include "corvane/transfer/rows_in_step.h"
#include "corvane/transfer/send_changes.h"
#include "corvane/transfer/send_note.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"

namespace {

QString Message(const char* form, const char* key, const char* italian) {
    return TranslateString(QString::fromLatin1(form), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

QString RunMessage(const char* key, const char* italian) {
    return Message("modnewsync", key, italian);
}

void MailFailure(const QString& text = {}) {
    if (!gblnMailOnSyncError) {
        return;
    }
    Sendmail(text + QStringLiteral("\r\n") + RecentLogTexts().join(QStringLiteral("\r\n")),
             nullptr);
}

// A failure of a step that reports it as an error text: shown, logged and mailed.
bool StepFailed(QString& error, const QString& prefix, bool noTime) {
    ShowMessage(error, 16);
    WriteLog(prefix + error, noTime);
    MailFailure();
    error.clear();
    return false;
}

bool TwoWay(const clsGeneralData& profile) {
    return profile.ProfileType() > 0;
}

void DeleteDestinationRows(clsGeneralData& profile) {
    WriteLog(QStringLiteral("Cancelazione dei dati dalla tabela destinazione"));
    platform::ado::Connection destination;
    const bool ok =
        destination.Open(profile.conD.strConnect, profile.conD.strUser, profile.conD.strPass) &&
        destination.Execute(QStringLiteral("Delete from ") +
                            QuotedName(profile.conD, profile.strTableDest));
    if (!ok) {
        WriteLog(QStringLiteral("SyncStepA_new - Cancelazione dei dati dalla tabela destinazione "
                                "non riuscito:\r\n") +
                 destination.LastError());
    }
}

// True when a quarter or more of the work database's pages are free: what the previous
// runs' deleted rows left behind, which only a compaction gives back.
bool WorthCompacting(clsGeneralData& profile) {
    platform::ado::Connection* local = profile.cnnLocal();
    if (local == nullptr) {
        return false;
    }
    const auto pragma = [local](const char* name) {
        QSqlQuery query(local->Database());
        return query.exec(QStringLiteral("PRAGMA ") + QLatin1String(name)) && query.next()
                   ? query.value(0).toLongLong()
                   : 0;
    };
    const qint64 free = pragma("freelist_count");
    return free > 0 && free * 4 >= pragma("page_count");
}

bool Run(clsGeneralData& profile, const QVariant& profileId) {
    // One work table per profile: two profiles sending to the same database at once never
    // fill and apply each other's rows.
    profile.TMP =
        QString::fromLatin1(kStagingTable) + QLatin1Char('_') + QString::number(profile.lngId);
    WriteLog(RunMessage("strmsg1", "Inizio sincronizzazione dati per: ") + profile.ProfileName());
    WriteLog(Message("modsync", "strmsg1", "Inizio procedura di sincronizzazione ") +
             profile.ProfileName());

    // Rows going back land in the source's table, and a query names none: such a profile
    // (stored by an older editor; the wizard no longer offers it) is refused before anything
    // moves rather than failing halfway, after the destination was written.
    if (TwoWay(profile) && profile.OneMany() == 2 && profile.strTableSource.trimmed().isEmpty()) {
        const QString refusal = RunMessage(
            "strmsg21",
            "Un profilo che legge la sorgente da una query non può riportare i dati indietro: "
            "rendilo a senso unico oppure scegli una tabella sorgente.");
        ShowMessage(refusal, 16);
        WriteLog(refusal);
        MailFailure();
        return false;
    }
    QString error;
    // A profile whose work tables were never built gets them from the destination's
    // mapped columns before its first copy.
    if (!EnsureWorkTables(profile, &error)) {
        WriteLog(QStringLiteral("SyncStepA_new:\r\n") + error);
        return false;
    }
    // Columns the work tables cannot hold travel neither in the copies nor in the sends.
    const QStringList leftOut = KeepWorkColumnsOnly(profile);
    if (!leftOut.isEmpty()) {
        WriteLog(RunMessage("strmsg20",
                            "Colonne lasciate fuori dalla sincronizzazione (tipo non "
                            "copiabile): ") +
                 leftOut.join(QStringLiteral(", ")));
    }
    profile.DigitColumns = FindDigitColumns(profile);
    // Compacted before the run's fresh copies exist: they live in the work connection,
    // which the compaction closes.
    if (TwoWay(profile) && WorthCompacting(profile)) {
        WriteLog(RunMessage("strmsg4", "Inizio compattazione database locale"));
        profile.CompactDatabase(false);
        WriteLog(RunMessage("strmsg5", "Fine compattazione database locale"));
    }
    // The fresh copies are the run's own: whatever the outcome, none outlives it.
    const auto dropFresh = qScopeGuard([local = profile.cnnLocal()] { DropFreshCopies(*local); });
    if (profile.Import() > 0) {
        profile.cnnLocal()->Execute(QStringLiteral("Delete from ") + QLatin1String(kTblSource));
    }
    if (profile.Delete() > 0) {
        DeleteDestinationRows(profile);
    }

    WriteLog(RunMessage("strmsg2", "Inizio copia dati dalla sorgente nel database locale"));
    if (!StartCopySourceToDestination(profile, 0)) {
        return false;
    }
    if (TwoWay(profile)) {
        WriteLog(RunMessage("strmsg3", "Inizio copia dati dalla destinazione nel database locale"));
        if (!StartCopySourceToDestination(profile, 1)) {
            MailFailure();
            return false;
        }
    }

    if (TwoWay(profile) && !TakeRowsAStoppedRunDelivered(profile, &error)) {
        return StepFailed(error, QStringLiteral("SyncStepA_new:\r\n"), false);
    }
    WriteLog(RunMessage("strmsg6", "Inizio verifica records "));
    VerifyRecords(profile, false, error);
    if (!error.isEmpty()) {
        return StepFailed(error, QStringLiteral("SyncStepA_new:\r\n"), false);
    }
    if (TwoWay(profile)) {
        WriteLog(RunMessage("strmsg7", "Inizio verifica record destinazione"));
        VerifyRecords(profile, true, error);
        if (!error.isEmpty()) {
            return StepFailed(error, QStringLiteral("SyncStepA_new:\r\n"), false);
        }
        if (!SettleNewRowsAlike(profile, &error)) {
            return StepFailed(error, QStringLiteral("SyncStepA_new:\r\n"), false);
        }
        WriteLog(RunMessage("strmsg8", "Verifica confliti"));
        CheckConflicts(profile, error);
        if (!error.isEmpty()) {
            return StepFailed(error, QStringLiteral("Exec:"), true);
        }
    }

    // Both ways, the rows the run writes to a side are read again (below).
    ReadBack readBack;
    if (TwoWay(profile)) {
        readBack.destination = HasRowsToSend(profile, false);
        readBack.source = HasRowsToSend(profile, true);
    }
    WriteLog(RunMessage("strmsg9", "Inizio sincronizzazione dati nella tabella destinazione"));
    clsSendData sender;
    sender.Profile = &profile;
    // A two-way run stopped from here on may have written a side before settling its tables:
    // each side it writes is noted first, so that the next run finds what it delivered
    // (TakeRowsAStoppedRunDelivered).
    const auto send = [&](bool toDestination) {
        const bool writes = toDestination ? readBack.destination : readBack.source;
        // A side that receives nothing is not touched: not even the send's work table goes
        // into its database, which a file side would keep as a change of the file.
        if (!writes && (TwoWay(profile) || !HasRowsToSend(profile, false))) {
            return true;
        }
        if (writes && !NoteSendBegun(profile, toDestination)) {
            WriteLog(QStringLiteral("SyncStepA_new:\r\n") + profile.cnnLocal()->LastError());
            return false;
        }
        if (!SendSideOf(sender, toDestination)) {
            return false;
        }
        // A run stopped from here on knows that the side holds what it was sent (without the
        // note, the next run looks for what it delivered).
        if (writes) {
            NoteSendDone(profile, toDestination);
        }
        return true;
    };
    // Said once a run, whatever became of its sends.
    const auto sayNoteWays = qScopeGuard([&profile] { LogSendNoteWays(profile); });
    if (!send(true)) {
        MailFailure();
        return false;
    }
    if (TwoWay(profile)) {
        WriteLog(RunMessage("strmsg10", "Inizio sincronizzazione dati nella tabella source"));
        if (!send(false)) {
            MailFailure();
            return false;
        }
        WriteLog(RunMessage("strmsg11", "Aggiornamento database locale"));
    }
    // What a side stores may differ from what it was sent: its table settles on what it holds,
    // which its send read back before committing, or which is read again now.
    readBack.destinationDelivered = readBack.destination && DeliveredRecorded(profile, true);
    readBack.sourceDelivered = readBack.source && DeliveredRecorded(profile, false);
    if ((readBack.destination && !readBack.destinationDelivered &&
         !ReadSideAgain(profile, 1, WrittenRowConditions(profile, true))) ||
        (readBack.source && !readBack.sourceDelivered &&
         !ReadSideAgain(profile, 0, WrittenRowConditions(profile, false)))) {
        MailFailure();
        return false;
    }
    if (!SettleRun(profile, sender.LocalFixesOfRefusedRows(), readBack)) {
        MailFailure();
        return false;
    }

    const QString done =
        Message("modsync", "strmsg3", "Procedura di sincronizzazione terminata con successo.");
    WriteLog(done);
    if (!gblnSilentMode) {
        ShowMessage(done, 64);
    }
    if (gcnnSyncDB) {
        gcnnSyncDB->Execute(QStringLiteral("Update App_GeneralData Set gen_LastDate = ") +
                            DateToSQL(QDateTime::currentDateTime()) +
                            QStringLiteral(" where gen_Id = ") + profileId.toString());
    }
    return true;
}

// ODBC drivers take and give back a buffer of a column's whole declared size for each value
// they hand over (a quarter of a megabyte for a MariaDB text column). Left to its defaults,
// the C library returns that memory to the system at each free and asks for it again at the
// next value: a system call and a flush of the processor's address translations per value,
// a tenth of the processor time of a run that copies a MariaDB table. Kept, it is reused.
void KeepFreedMemoryForReuse() {
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    (void)kept;
}

}  // namespace

bool SyncStepA_new(const QVariant& profileId) {
    KeepFreedMemoryForReuse();
    clsGeneralData profile;
    if (!profile.OpenProfile(profileId.toInt())) {
        return false;
    }
    // One run of a profile at a time, whichever process starts it: two would share its work
    // database and the work tables on its sides.
    const std::unique_ptr<SyncRunLock> exclusion =
        TakeRunExclusionOrRefuse(profile.ProfileName(), RunLockKind::TransferProfile);
    if (!exclusion) {
        return false;
    }
    try {
        return Run(profile, profileId);
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("SyncStepA_new - Exec:") + QString::fromUtf8(e.what());
        ShowMessage(text, 16);
        WriteLog(text, true);
        MailFailure(text);
        return false;
    }
}
