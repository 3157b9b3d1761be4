#include <QApplication>
#include <QStringList>

#include "corvane/folders/folder_sync_job.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/startup.h"
#include "corvane/tools/mail_report.h"
#include "corvane/writeback/writeback_component.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // The subsystems built after the shell join here.
    InstallSourceWriteBack();
    InstallFolderSyncJobs();
    SetMailSender([](const QString& text, const QString& syncId) {
        return corvane::tools::MailSyncReport(
            text, syncId.isEmpty() ? std::nullopt : std::optional<QString>(syncId));
    });
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const int status = Main(arguments);
    if (status >= 0) {
        return status;
    }
    return QApplication::exec();
}
