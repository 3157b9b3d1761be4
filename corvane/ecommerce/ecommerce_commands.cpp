#include "corvane/ecommerce/ecommerce_commands.h"

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/frm_ecommerce.h"
#include "corvane/ecommerce/general_sync.h"
#include "corvane/ecommerce/model_entries.h"
#include "corvane/ecommerce/sync_ext.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/module_commands.h"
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
        // A site whose model is the text model has no database module to run: its modules
        // run from text files whichever way the operator asked.
        EnableModuleCommands(
            w,
            [](QString& module, QString& caption) {
                return RunECommerceModule(module, caption, false);
            },
            [](QString& module, QString& caption) { return SyncExt(module, caption); });
        w.enableCommand(QStringLiteral("kFilter"), [&w] {
            frmECommerce editor(&w);
            editor.exec();
        });
    });
}
