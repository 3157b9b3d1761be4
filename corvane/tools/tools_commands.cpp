/*
 * Registers a callback that, given a main window, enables three of its commands and ties each to
 * the window it opens.
 */
#include "corvane/tools/tools_commands.h"

#include "corvane/shell/main_window.h"
#include "corvane/shell/window_commands.h"
#include "corvane/tools/mail_window.h"
#include "corvane/tools/options_window.h"
#include "corvane/tools/sync_import_window.h"

void InstallToolsCommands() {
    AddMainWindowCommands([](MainWindow& window) {
        window.enableCommand(QStringLiteral("kOpzioni"), [] { OpenOptionsWindow(); });
        // Captures the main window by reference, so the command must not outlive it.
        window.enableCommand(QStringLiteral("kMail"), [&window] { OpenMailWindow(&window); });
        window.enableCommand(QStringLiteral("kImporta"), [] { OpenSyncImportWindow(); });
    });
}
