#include "corvane/ecommerce/text_wizard.h"

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/shared/log.h"

namespace {

std::function<void(const QString&, const QString&, const QStringList&)>& wizardForTesting() {
    static std::function<void(const QString&, const QString&, const QStringList&)> wizard;
    return wizard;
}

}  // namespace

void RunTextSyncWizard(const QString& module, const QString& caption, const QStringList& tables) {
    if (wizardForTesting()) {
        wizardForTesting()(module, caption, tables);
        return;
    }
    WriteLog(QStringLiteral("SyncExt: the text-file wizard is not available in this build."));
    gblnTxtSyncCancelled = true;
}

void SetTextSyncWizardForTesting(
    std::function<void(const QString& module, const QString& caption, const QStringList& tables)>
        wizard) {
    wizardForTesting() = std::move(wizard);
}
