/*
 * Turns a menu command into one sync run or a series of them. RunSyncCommand picks the path by
 * kind: a single sync first asks who holds it and stops with a message when another run does,
 * while a series reads its names from PRG_Specifiche and runs them one after another, logging and
 * skipping the held ones. Folder syncs and transfer profiles go to a runner installed for their
 * kind. While a sync works, a BusyScope keeps gblnSyncIdle false.
 */
#include "corvane/shell/run_commands.h"

#include <QStringList>
#include <vector>

#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/unattended_job.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

// The program is busy for the lifetime of the object; the idle state comes back even when
// the run throws.
class BusyScope {
  public:
    // The flag is a plain bool, not a counter, so two scopes must not overlap: the inner one's end
    // would report idle while the outer run still works.
    BusyScope() { gblnSyncIdle = false; }
    ~BusyScope() { gblnSyncIdle = true; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// True (after telling the operator which run holds it) when another run holds the sync or
// folder sync.
bool refusedAsRunning(const QString& name, bool folder) {
    const std::optional<RunHolder> holder = WhoRunsJob(name, folder);
    if (!holder) {
        return false;
    }
    shellUi().showMessage(RunningElsewhereText(name, *holder), 64, AppTitle());
    return true;
}

bool runLoaded(const QString& name, bool eCommerce, int showResult) {
    Specifica sync;
    sync.setID_Specifica(name);
    if (eCommerce) {
        sync.setIsEBussines(true);
    }
    BusyScope busy;
    return sync.Sincronizza(eCommerce, sync.Priorità(), showResult);
}

bool runZkSync(const QString& name) {
    Specifica sync;
    sync.setID_Specifica(name);
    const QString parent = sync.Id_OggettoParent();
    if (!parent.isEmpty() && sync.TipoSerie() == QStringLiteral("P")) {
        // The parent is run by this command as well: it gets the same check.
        if (refusedAsRunning(parent, false)) {
            return true;
        }
        // The parent's result is dropped, so the ZK sync runs even when its parent returned false;
        // a thrown error does stop it. runLoaded has ended its own BusyScope before the one below
        // begins.
        runLoaded(parent, false, 0);
    }
    BusyScope busy;
    return sync.Sincronizza(false, sync.Priorità(), 1);
}

// A job of a kind another subsystem runs (folder syncs, data-transfer profiles); `what`
// names the kind when the program has no runner of it.
bool runInstalledJob(JobKind kind, const QString& name, const char* what) {
    JobRunner* runner = InstalledJobRunner(kind);
    if (runner == nullptr) {
        throw CorvaneError(
            QStringLiteral("RunSyncCommand"),
            QString::fromLatin1(what) + QStringLiteral(" cannot be run by this program."));
    }
    BusyScope busy;
    return runner->run(name);
}

bool runSeries(const QString& where) {
    struct Entry {
        QString name;
        bool eCommerce;
    };
    // The names are copied out first, and the recordset is destroyed at the end of the inner
    // block, before the first sync starts.
    std::vector<Entry> syncs;
    {
        platform::ado::Recordset rst;
        if (!rst.Open(QStringLiteral("SELECT ID_Oggetto, TypeS FROM PRG_Specifiche WHERE ") +
                          where + QStringLiteral(" ORDER BY ID_Oggetto"),
                      *gcnnLocale)) {
            throw CorvaneError(QStringLiteral("SyncAllTables"), rst.LastError());
        }
        for (; !rst.Eof(); rst.MoveNext()) {
            syncs.push_back(
                {rst.Value(0).toString(), !rst.Value(1).isNull() && rst.Value(1).toInt() != 0});
        }
    }
    for (size_t i = 0; i < syncs.size(); ++i) {
        const Entry& entry = syncs[i];
        if (const std::optional<RunHolder> holder = WhoRunsJob(entry.name, false)) {
            WriteLog(RunningElsewhereText(entry.name, *holder));
            continue;
        }
        try {
            // Only the last index passes 1: of three syncs, i = 0 and 1 give 0 and i = 2 gives 1.
            // A false result is not looked at, so the series goes on.
            runLoaded(entry.name, entry.eCommerce, i + 1 == syncs.size() ? 1 : 0);
        } catch (const CorvaneError& error) {
            // One sync that cannot be loaded does not stop the others.
            WriteLog(error.source + QStringLiteral(" - ") + error.description);
        }
    }
    return true;
}

QString zkCondition(bool zk) {
    // Without COALESCE a row whose IsZIDuru is null would match neither condition and drop out of
    // both series.
    return zk ? QStringLiteral("COALESCE(IsZIDuru, 0) > 0")
              : QStringLiteral("COALESCE(IsZIDuru, 0) = 0");
}

}  // namespace

bool SyncAllTablesForFonta(const QString& strFonta, bool blnIsZK) {
    // Apostrophes are doubled because the name goes into the SQL text itself: D'Oro becomes
    // 'D''Oro'. The copy is needed since replace changes its string in place.
    return runSeries(QStringLiteral("COD_Fonte = '") +
                     QString(strFonta).replace(u'\'', QStringLiteral("''")) +
                     QStringLiteral("' AND ") + zkCondition(blnIsZK));
}

bool SyncAllExistingTables(bool blnIsZK) {
    return runSeries(zkCondition(blnIsZK));
}

bool RunSyncCommand(const RunCommand& command) {
    switch (command.kind) {
        case RunKind::SourceSyncs:
            return SyncAllTablesForFonta(command.name, false);
        case RunKind::SourceZkSyncs:
            return SyncAllTablesForFonta(command.name, true);
        case RunKind::AllSyncs:
            return SyncAllExistingTables(false);
        case RunKind::AllZkSyncs:
            return SyncAllExistingTables(true);
        case RunKind::Sync:
            // A refusal gives true and || then skips the run, so a refused command counts as no
            // failure.
            return refusedAsRunning(command.name, false) ||
                   runLoaded(command.name, command.picture != 9, 1);
        case RunKind::ZkSync:
            return refusedAsRunning(command.name, false) || runZkSync(command.name);
        case RunKind::FolderSync:
            return refusedAsRunning(command.name, true) ||
                   runInstalledJob(JobKind::FolderSync, command.name, "Folder syncs");
        case RunKind::TransferProfile:
            return runInstalledJob(JobKind::TransferProfile, command.name,
                                   "Data-transfer profiles");
    }
    return false;
}
