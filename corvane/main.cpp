#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <vector>

#include "corvane/ecommerce/ecommerce_commands.h"
#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/editor_commands.h"
#include "corvane/editors/sync_editor_commands.h"
#include "corvane/folders/folder_sync_job.h"
#include "corvane/folders/folder_window_commands.h"
#include "corvane/orders/order_import_command.h"
#include "corvane/scheduler/scheduler_commands.h"
#include "corvane/shell/command_line.h"
#include "corvane/shell/display_check.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/regional_settings.h"
#include "corvane/shell/startup.h"
#include "corvane/tools/mail_report.h"
#include "corvane/tools/sync_import_window.h"
#include "corvane/tools/tools_commands.h"
#include "corvane/transfer/transfer_job.h"
#include "corvane/transfer_ui/profile_commands.h"
#include "corvane/transfer_ui/query_window.h"
#include "corvane/transfer_ui/script_editor.h"
#include "corvane/writeback/writeback_component.h"
#include "corvane/zkeditor/zk_database_wizard.h"
#include "corvane/zktext/frm_zk_txt.h"
#include "corvane/zktext/zktext_commands.h"
#include "platform/instances/instances.h"
#include "platform/locale/locale.h"
#include "platform/locale/time_zone.h"

int main(int argc, char* argv[]) {
    // Before any date is converted: every conversion to local time otherwise reads the
    // system's zone file again.
    platform::locale::nameSystemTimeZone();
    // Numbers and dates follow the program's own locale, never the session's: a job started
    // from an English desktop, ssh or cron runs as it does from an Italian one. A locale
    // that is not installed is reported by the regional check.
    platform::locale::useProcessLocale(ProgramLocaleName());
    platform::instances::provideRuntimeFolder();

    // A job never needs a window system (cron, ssh and systemd have none): its process
    // draws offscreen, whatever the session's display or platform setting.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    std::vector<char*> qtArguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    if (IsUnattendedStart(arguments) || IsHelpRequest(arguments)) {
        qtArguments.push_back(platformOption);
        qtArguments.push_back(offscreen);
    } else {
        // The window is wanted: where no display can be reached (a cron line without a job)
        // the start says so and how a job is named, rather than Qt aborting the process.
        QStringList qtWords;
        for (const char* word : qtArguments) {
            qtWords << QString::fromLocal8Bit(word);
        }
        if (!WindowCanBeShown(qtWords)) {
            std::fprintf(stderr, "%s\n", NoDisplayText().toLocal8Bit().constData());
            return kExitUsage;
        }
    }
    int qtArgumentCount = static_cast<int>(qtArguments.size());
    qtArguments.push_back(nullptr);

    QApplication app(qtArgumentCount, qtArguments.data());
    QApplication::setQuitOnLastWindowClosed(true);
    // The subsystems built after the shell join here.
    InstallSourceWriteBack();
    InstallFolderSyncJobs();
    InstallEditorCommands();
    InstallToolsCommands();
    SetNewDataSourceEditor([](QWidget* parent) { ShowNewDataSourceEditor(parent); });
    InstallSyncEditorCommands();
    // The Orders command of the order import replaces the plain orders module run.
    InstallECommerceCommands();
    InstallOrderCommands();
    InstallFolderWindowCommands();
    InstallSchedulerCommands();
    InstallZkTextCommands();
    InstallZkEditorCommands();
    // A new web-product sync over a text file goes on in the text-sync wizard.
    RegisterZkTextWizard([](QWidget* parent, const QString& sync, const QString& webDatabase,
                            bool persons, const QString& syncPadre) {
        OpenTextSyncWizard(parent, sync, webDatabase, persons, syncPadre);
    });
    InstallTransferJobs();
    InstallProfileCommands();
    InstallQueryCommands();
    InstallScriptEditor();
    SetMailSender([](const QString& text, const QString& syncId) {
        return corvane::tools::MailSyncReport(
            text, syncId.isEmpty() ? std::nullopt : std::optional<QString>(syncId));
    });
    arguments = QApplication::arguments();
    arguments.removeFirst();
    const int status = Main(arguments);
    if (status >= 0) {
        return status;
    }
    return QApplication::exec();
}
