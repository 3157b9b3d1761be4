/*
 * Passes start-up failures on to the operator, the log and the failure mail. OpenStoreAtStartup
 * only adds the mail, because OpenSQLConnection has by then shown and logged its own error.
 */
#include "corvane/shell/startup_reports.h"

#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/store_settings.h"

void ReportStartupFailure(const QString& text) {
    HideWait();
    const QString message = QStringLiteral("Modulo: modMain\r\nProcedura: Sub Main\r\n\r\n") + text;
    WriteLog(QStringLiteral("Sub Main() :") + message);
    ShowMessage(message, 16);
    MailFailure(QStringLiteral("Sub Main() :") + message);
}

bool OpenStoreAtStartup() {
    if (OpenSQLConnection()) {
        return true;
    }
    MailFailure(shellUi().logText());
    return false;
}
