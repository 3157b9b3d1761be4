/*
 * Lets the program's job runner start data-transfer profiles by name, and installs the other
 * transfer features with it: the script transformation, the sync reset and the menu.
 */
#include "corvane/transfer/transfer_job.h"

#include "corvane/shared/log.h"
#include "corvane/shared/log_following.h"
#include "corvane/shell/unattended_job.h"
#include "corvane/transfer/script_transformation.h"
#include "corvane/transfer/sync_reset.h"
#include "corvane/transfer/transfer_menu.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/transfer_run.h"

namespace {

class TransferProfileJob final : public JobRunner {
  public:
    bool run(const QString& profile) override {
        // A job's log is written as the run goes: a run that hangs or dies leaves its lines.
        FollowLogInFile();
        // An id of 0 means no profile has this name; the job then logs that and fails without
        // starting a run.
        const qint32 id = ProfilIdByName(profile);
        if (id == 0) {
            WriteLog(QStringLiteral("SchedulerRun: cannot run \"") + profile +
                     QStringLiteral("\": there is no data-transfer profile of that name."));
            return false;
        }
        return SyncStepA_new(id);
    }
    bool exists(const QString& profile) override { return ProfilIdByName(profile) != 0; }
};

}  // namespace

void InstallTransferJobs() {
    // Static because the runner is installed by address and has to outlive this call.
    static TransferProfileJob job;
    RegisterScriptTransformation();
    InstallJobRunner(JobKind::TransferProfile, &job);
    InstallSyncReset();
    InstallTransferMenu();
}
