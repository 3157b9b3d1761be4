#include "corvane/transfer_ui/profile_commands.h"

#include <QAction>
#include <QPointer>

#include "corvane/shell/main_window.h"
#include "corvane/shell/window_commands.h"
#include "corvane/transfer/transfer_menu.h"
#include "corvane/transfer_ui/profile_list_window.h"
#include "corvane/transfer_ui/profile_wizard.h"

void InstallProfileCommands() {
    AddMainWindowCommands([](MainWindow& window) {
        auto* list = new ProfileListWindow(&window);
        window.addDockWidget(Qt::LeftDockWidgetArea, list);
        // A profile saved or deleted shows in the list and in the menu of normal syncs.
        QPointer<MainWindow> owner(&window);
        const auto refresh = [list, owner] {
            list->FillList();
            if (owner) {
                FillTransferMenu(*owner);
            }
        };
        SetProfileListRefresh(refresh);
        // The main window's refresh relists the profiles; its Ctrl+Tab reaches the list.
        window.addDockedList(MainWindow::DockedList::Profiles,
                             list->findChild<QWidget*>(QStringLiteral("lvwSyncs")), refresh);
        QObject::connect(list, &QObject::destroyed, [] { SetProfileListRefresh({}); });

        QAction* view = window.findChild<QAction*>(QStringLiteral("kVissualizaSync"));
        if (view != nullptr) {
            view->setCheckable(true);
            view->setChecked(true);
            // The list closed by its own button only hides; the view command loses its tick.
            QObject::connect(list->toggleViewAction(), &QAction::toggled, view,
                             &QAction::setChecked);
        }
        window.enableCommand(QStringLiteral("kVissualizaSync"), [list, view] {
            list->setVisible(view == nullptr || view->isChecked());
        });
        window.enableCommand(QStringLiteral("kNewSync"), [&window] {
            ProfileWizard wizard(&window);
            wizard.exec();
            RefreshProfileList();
        });
    });
}
