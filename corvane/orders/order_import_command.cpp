/*
 * Runs the Orders command from start to end: first a sync run through functions installed at
 * startup, then an import done by a dynamically loaded library. InstallOrderCommands has to come
 * first, since it fills the shared pair of run functions, sets the library digest and ties the
 * menu command to RunOrderImport. From there gblnUseTxtFiles picks the branch: text mode ends
 * after the export, while database mode goes on to load the library, hand it the connection and
 * web settings, and show its form.
 */
#include "corvane/orders/order_import_command.h"

#include <QSqlQuery>

#include "corvane/ecommerce/orders_module_runs.h"
#include "corvane/orders/program_host.h"
#include "corvane/orders/trusted_library.h"
#include "corvane/orders/util_library.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/window_commands.h"
#include "corvane/web/import_library.h"
#include "corvane/web/web_globals.h"
#include "platform/ado/connection.h"

namespace {

struct OrdersModuleRuns {
    std::function<bool(const QString&)> databaseSync;
    std::function<void(const QString&)> textExport;
};

OrdersModuleRuns& moduleRuns() {
    static OrdersModuleRuns runs;
    return runs;
}

QString ordersCaption() {
    return TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                           QStringLiteral("kOrders"), QStringLiteral("&Ordini"));
}

// The confirmation mode of the orders syncs: the WriteBack of the first one; nullopt when
// there is none.
std::optional<short> ordersMode() {
    // A failed query and a result without rows both give nullopt. A Null or non-numeric WriteBack
    // still gives a mode, 0, because toInt returns 0 for it.
    QSqlQuery query(gcnnLocale->Database());
    if (!query.exec(QStringLiteral("Select * from prg_specifiche where groupnr='orders'")) ||
        !query.next()) {
        return std::nullopt;
    }
    return static_cast<short>(query.value(QStringLiteral("WriteBack")).toInt());
}

}  // namespace

void SetOrdersModuleRuns(std::function<bool(const QString& caption)> databaseSync,
                         std::function<void(const QString& caption)> textExport) {
    // Both functions are replaced together. Either may be empty, as RunOrderImport tests each one
    // before calling it.
    moduleRuns() = {std::move(databaseSync), std::move(textExport)};
}

void RunOrderImport() {
    if (gblnUseTxtFiles) {
        if (moduleRuns().textExport) {
            moduleRuns().textExport(ordersCaption());
        }
        SetStatusBar({}, 0);
        return;
    }
    // With no sync installed the import goes ahead; only a sync that returns false stops the
    // command here.
    if (moduleRuns().databaseSync && !moduleRuns().databaseSync(ordersCaption())) {
        return;
    }
    QString error;
    std::unique_ptr<UtilLibrary> library = UtilLibrary::Load(gstrDllClass, error);
    if (!library) {
        QString message = TranslateString(
            QStringLiteral("frmmain"), QStringLiteral("vars"), QStringLiteral("strmsg6"),
            QStringLiteral("Il file Util.dll è inesistente oppure non è stato registrato!"));
        // The translated text carries a fixed file name, which is swapped for the configured one.
        // The operator sees this general message, and the exact cause from Load goes to the log.
        message.replace(QStringLiteral("Util.dll"), gstrDllName);
        ShowMessage(message, 16);
        WriteLog(error);
        return;
    }
    util::ImportOrdini& import = library->object();
    import.setLocalConnection(gcnnLocale->Database());
    import.setWebAccount(gstrWebAccount);
    import.setWebAddress(gstrWebAddress);
    import.setWebPasswd(gstrWebPasswd);
    import.setLanguage(gstrLanguage);
    ProgramHost host;
    import.setOwnerXMLHTTP(&host);
    // Mode 10 ends the command after the sync, before any form opens. Mode 12 turns on silent mode
    // and is also passed on as the write-back kind. Without a mode neither setter is called.
    if (const std::optional<short> mode = ordersMode()) {
        if (*mode == 10) {
            return;
        }
        if (*mode == 12) {
            import.setSilentMode(true);
        }
        import.setKindWriteBack(*mode);
    }
    const QString text =
        TranslateString(QStringLiteral("frmorders"), QStringLiteral("cmdok"), QStringLiteral("1"),
                        QStringLiteral("Sincronizza ordini in Business"))
            .remove(QLatin1Char('&'));
    WriteLog(text);
    SetStatusBar(text, 1);
    import.ShowImportForm();
    // The library object holds the address of host, and locals are destroyed in reverse order, so
    // it is released by hand while host still exists.
    library.reset();
    HideWait();
    SetStatusBar({}, 0);
}

void InstallOrderCommands() {
    // The site may name any file as the library: only the build of this program is installed.
    corvane::web::SetTrustedImportLibraryDigest(TrustedUtilLibraryDigest());
    SetOrdersModuleRuns(RunOrdersModuleSync, RunOrdersTextExport);
    AddMainWindowCommands([](MainWindow& window) {
        window.enableCommand(QStringLiteral("kOrders"), [] { RunOrderImport(); });
    });
}
