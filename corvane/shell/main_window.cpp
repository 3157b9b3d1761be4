#include "corvane/shell/main_window.h"

#include <QCloseEvent>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/sync_programs.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/startup.h"
#include "platform/ado/connection.h"
#include "platform/settings/settings.h"

QString SilentCaption(const QString& instanceKey, int slot, const QString& runType,
                      const QString& profile) {
    const QString run =
        runType == QStringLiteral("c") ? QStringLiteral("  20") : QString::number(slot);
    return instanceKey + run + QLatin1Char('\t') + runType + QLatin1Char('\t') + profile;
}

QString InteractiveCaption() {
    return QStringLiteral("Corvane %1.%2").arg(kMajorVersion).arg(kMinorVersion);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(InteractiveCaption());
    resize(900, 600);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (gblnAppRunning) {
        const QString question =
            gblnSyncIdle
                ? TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                                  QStringLiteral("strmsg1"),
                                  QStringLiteral("Siete sicuri voi desiderate uscire?"))
                : TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                                  QStringLiteral("strmsg2"),
                                  QStringLiteral("I dati possono essere persi se arrestate il "
                                                 "processo di sincronizzazione.\r\n\r\nSiete "
                                                 "sicuri voi desiderate annullare il processo di "
                                                 "sincronizzazione?"));
        if (!AskYesNo(question, 32)) {
            event->ignore();
            return;
        }
    }
    UnloadMainWindow(false);
    event->accept();
    EndProgram();
}

void UnloadMainWindow(bool silentInstance) {
    if (silentInstance || (gblnSaveSyncLogs && !shellUi().logText().isEmpty())) {
        SaveLogToFile();
    }
    platform::saveSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("Language"),
                          gstrLanguage);
    if (silentInstance && gstrRunType == QStringLiteral("s") && !gstrProfile.trimmed().isEmpty()) {
        RunEsegProgram(gstrProfile);
    }
}
