#include "corvane/shell/engine_setup.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"
#include "platform/jet/busy_wait.h"

namespace {

MailSender& mailSender() {
    static MailSender sender;
    return sender;
}

void sendThroughMailer(const QString& text, const QString& syncId) {
    if (!mailSender()) {
        WriteLog(QStringLiteral("Sendmail: no mailer is available; the report was not mailed."));
        return;
    }
    mailSender()(text, syncId);
}

// A run kept waiting by another run's write says so in the log once it waits longer than
// the usual time-out.
void logWritersWaitedFor() {
    platform::jet::setWriterWaitReport([](qint64 pid, const QString& databaseFile) {
        const QString text = gstrWaitingForWriter.isEmpty()
                                 ? QString::fromUtf8(kWaitingForWriterItalian)
                                 : gstrWaitingForWriter;
        WriteLogInsideDatabaseCall(text.arg(pid).arg(databaseFile));
    });
}

}  // namespace

void SetMailSender(MailSender sender) {
    mailSender() = std::move(sender);
}

void MailFailure(const QString& text) {
    if (gblnMailOnSyncError) {
        sendThroughMailer(text, QString());
    }
}

#ifdef CORVANE_HAVE_ENGINE
#include "corvane/engine/sync_run.h"
#include "corvane/engine/sync_services.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/specifica.h"

namespace {

class ShellRunEnvironment final : public SyncRunEnvironment {
  public:
    bool mailOnSyncError() const override { return gblnMailOnSyncError; }
    bool syncIdle() const override { return gblnSyncIdle; }
    void setSyncIdle(bool idle) override { gblnSyncIdle = idle; }
    void sendMail(const QString& text, Specifica* sync) override {
        sendThroughMailer(text, sync != nullptr ? sync->ID_Specifica() : QString());
    }
    QString storeSharedFolder() const override { return gstrSQLSharedFolder; }
};

}  // namespace

void InstallRunServices() {
    static ShellRunEnvironment environment;
    logWritersWaitedFor();
    InstallSyncEngine(&databaseSyncEngine());
    InstallSyncRunEnvironment(&environment);
}
#else
void InstallRunServices() {
    logWritersWaitedFor();
}
#endif
