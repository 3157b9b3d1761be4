/*
 * Answers the unattended runner's two questions about a folder sync: whether one of that name
 * exists, and whether running it succeeded.
 */
#include "corvane/folders/folder_sync_job.h"

#include "corvane/folders/cartelli.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/unattended_job.h"

namespace {

class FolderSyncJob final : public JobRunner {
  public:
    bool exists(const QString& profile) override {
        Cartelli cartelli;
        return cartelli.Item(profile) != nullptr;
    }
    bool run(const QString& profile) override {
        // Builds a fresh Cartelli instead of reusing the one from exists, so the sync may be gone
        // by now and the null check is needed here too.
        Cartelli cartelli;
        Cartella* cartella = cartelli.Item(profile);
        if (cartella == nullptr) {
            WriteLog(QStringLiteral("SchedulerRun: cannot run \"") + profile +
                     QStringLiteral("\": there is no folder sync of that name."));
            return false;
        }
        gblnSyncIdle = false;
        bool succeeded = false;
        // A CorvaneError becomes a log line and a false result, so gblnSyncIdle is still set back
        // below.
        try {
            succeeded = cartella->Sincronizza(2);
        } catch (const CorvaneError& error) {
            WriteLog(error.source + QStringLiteral(" - ") + error.description);
        }
        gblnSyncIdle = true;
        return succeeded;
    }
};

}  // namespace

void InstallFolderSyncJobs() {
    // Static, because the runner is handed over by address and must outlive this call.
    static FolderSyncJob job;
    InstallJobRunner(JobKind::FolderSync, &job);
}
