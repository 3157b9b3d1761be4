/*
 * Builds the kNSync menu from the profiles stored in App_GeneralData, and keeps it current by
 * refilling it after a run that reports success and on the window's refresh command. Each fill
 * clears the menu before it reads the profiles, so repeated fills do not pile up items. A click
 * hands the window a run command that carries the profile's name, not its id.
 */
#include "corvane/transfer/transfer_menu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/config_tree.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/sync_menus.h"
#include "corvane/shell/window_commands.h"
#include "platform/ado/recordset.h"

QList<TransferMenuProfile> TransferMenuProfiles() {
    QList<TransferMenuProfile> profiles;
    // A closed database gives an empty list without a message; only a query that fails is shown to
    // the user.
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return profiles;
    }
    platform::ado::Recordset rs;
    if (!rs.Open(
            QStringLiteral("Select gen_Id, gen_ProfileName, gen_LastDate from App_GeneralData"),
            *gcnnSyncDB)) {
        ShowMessage(QStringLiteral("frmNSync:FillList:\r\n") + rs.LastError(), 16);
        return profiles;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        profiles.append({rs.Value(0).toInt(), rs.Value(1).toString(), rs.Value(2)});
    }
    return profiles;
}

void FillTransferMenu(MainWindow& window) {
    if (gblnSilentMode) {
        return;
    }
    QMenu* menu = window.menuItem(QStringLiteral("kNSync"))->menu();
    ClearRunMenu(*menu);
    QPointer<MainWindow> owner(&window);
    for (const TransferMenuProfile& profile : TransferMenuProfiles()) {
        // Captioned as the folder syncs are: one blank before the last run.
        auto* item = new QAction(FolderRunCaption(profile.name, profile.lastDate), menu);
        item->setObjectName(QStringLiteral("kNSync") + QString::number(profile.id));
        menu->addAction(item);
        // The name is captured by value because the profile list is gone once the loop ends, long
        // before a click.
        QObject::connect(item, &QAction::triggered, menu, [owner, name = profile.name] {
            if (owner && owner->runCommand({RunKind::TransferProfile, name, 0})) {
                FillTransferMenu(*owner);
            }
        });
    }
}

void InstallTransferMenu() {
    AddMainWindowCommands([](MainWindow& window) {
        FillTransferMenu(window);
        // Refresh keeps doing what it did and reads the profiles again as well.
        const CommandEntry* refresh = window.commands().find(QStringLiteral("kAggiorna"));
        // The existing handler is copied before the new one is registered under the same key, so
        // that the new one can still run it first.
        std::function<void()> before = refresh != nullptr ? refresh->handler : nullptr;
        QPointer<MainWindow> owner(&window);
        window.enableCommand(QStringLiteral("kAggiorna"), [before, owner] {
            if (before) {
                before();
            }
            if (owner) {
                FillTransferMenu(*owner);
            }
        });
    });
}
