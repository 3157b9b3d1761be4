#include "corvane/shell/engine_setup.h"

#include <cstdio>

#include "corvane/shared/failure_for_user.h"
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

QString captionOr(const QString& caption, const char* italian) {
    return caption.isEmpty() ? QString::fromUtf8(italian) : caption;
}

// A run kept waiting by another run's write says so in the log once it waits longer than
// the usual time-out, and an unattended run on its standard error too: nobody may read its
// log before it ends, and a wait can be long. A writer that is stopped is not waited for:
// the statement fails, and the run tells its user why.
void reportWritersWaitedFor() {
    // Tests of whole runs shorten the busy time-out of the program they start.
    if (const int testTimeout = qEnvironmentVariableIntValue("CORVANE_TEST_BUSY_TIMEOUT_MS");
        testTimeout > 0) {
        platform::jet::setBusyTimeoutForTesting(testTimeout);
    }
    platform::jet::setWriterWaitReport([](qint64 pid, const QString& databaseFile) {
        const QString text =
            captionOr(gstrWaitingForWriter, kWaitingForWriterItalian).arg(pid).arg(databaseFile);
        WriteLogInsideDatabaseCall(text);
        if (gblnSilentMode) {
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            std::fflush(stderr);
        }
    });
    platform::jet::setStoppedWriterReport([](qint64 pid, const QString& databaseFile) {
        WriteFailureForUserInsideDatabaseCall(
            captionOr(gstrStoppedWriter, kStoppedWriterItalian).arg(pid).arg(databaseFile));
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
    reportWritersWaitedFor();
    InstallSyncEngine(&databaseSyncEngine());
    InstallSyncRunEnvironment(&environment);
}
#else
void InstallRunServices() {
    reportWritersWaitedFor();
}
#endif
