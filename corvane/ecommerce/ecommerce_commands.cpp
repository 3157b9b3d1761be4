#include "corvane/ecommerce/ecommerce_commands.h"

#include <QAction>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/frm_ecommerce.h"
#include "corvane/ecommerce/general_sync.h"
#include "corvane/ecommerce/model_entries.h"
#include "corvane/ecommerce/sync_ext.h"
#include "corvane/shell/command_table.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/unattended_job.h"
#include "corvane/shell/window_commands.h"
#include "corvane/web/web_globals.h"

namespace {

class ECommerceModuleJob final : public JobRunner {
  public:
    bool run(const QString& profile) override {
        return RunECommerceModule(profile, QString(), false);
    }
};

}  // namespace

bool RunECommerceModule(const QString& module, const QString& caption, bool textFiles) {
    if (textFiles || IsTextModel(gxmlEBusiness)) {
        return SyncExt(module, caption);
    }
    return GeneralSync(module, caption);
}

void InstallECommerceCommands() {
    static ECommerceModuleJob job;
    InstallJobRunner(JobKind::EcommerceGroup, &job);
    AddMainWindowCommands([](MainWindow& w) {
        for (const auto& [module, key] : ECommerceGroupKeys()) {
            // Orders are imported by the order-import command, which is not this module's.
            if (key == QStringLiteral("kOrders")) {
                continue;
            }
            w.enableCommand(key, [&w, module = module, key = key] {
                const QAction* item = w.findChild<QAction*>(key);
                const QString caption = item ? item->text() : QString();
                RunECommerceModule(module, caption, gblnUseTxtFiles || w.blnUSETXTMODEL);
            });
        }
        w.enableCommand(QStringLiteral("kFilter"), [&w] {
            frmECommerce editor(&w);
            editor.exec();
        });
    });
}
