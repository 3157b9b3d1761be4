#include "corvane/shell/engine_setup.h"

#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"

#ifdef CORVANE_HAVE_ENGINE
#include "corvane/engine/sync_run.h"
#include "corvane/engine/sync_services.h"
#include "corvane/model/engine_services.h"

namespace {

class ShellRunEnvironment final : public SyncRunEnvironment {
  public:
    bool mailOnSyncError() const override { return gblnMailOnSyncError; }
    bool syncIdle() const override { return gblnSyncIdle; }
    void setSyncIdle(bool idle) override { gblnSyncIdle = idle; }
    void sendMail(const QString&, Specifica*) override {
        // No mailer is part of this build: the report stays in the log for the operator.
        WriteLog(QStringLiteral("Sendmail: no mailer is available; the report was not mailed."));
    }
};

}  // namespace

void InstallRunServices() {
    static ShellRunEnvironment environment;
    InstallSyncEngine(&databaseSyncEngine());
    InstallSyncRunEnvironment(&environment);
}
#else
void InstallRunServices() {}
#endif
