#include "corvane/shell/module_commands.h"

#include <QAction>

#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"

std::vector<std::pair<QString, QString>> ModuleCommands() {
    return {{QStringLiteral("kArticles"), QStringLiteral("articles")},
            {QStringLiteral("kClients"), QStringLiteral("clients")},
            {QStringLiteral("kPrices"), QStringLiteral("prices")},
            {QStringLiteral("kDiscounts"), QStringLiteral("discounts")},
            {QStringLiteral("kPayments"), QStringLiteral("payments")},
            {QStringLiteral("kCategories"), QStringLiteral("categories")},
            {QStringLiteral("kAgents"), QStringLiteral("agents")},
            {QStringLiteral("kPromotions"), QStringLiteral("promotions")},
            {QStringLiteral("kSpareparts"), QStringLiteral("spareparts")},
            {QStringLiteral("kIva"), QStringLiteral("iva")},
            {QStringLiteral("kOther"), QStringLiteral("other")}};
}

void EnableModuleCommands(MainWindow& window, ModuleSync fromDatabase, ModuleSync fromTextFiles) {
    for (const auto& [key, word] : ModuleCommands()) {
        window.enableCommand(key, [&window, key, word, fromDatabase, fromTextFiles] {
            QString module = word;
            QString caption = window.menuItem(key)->text();
            // The result is the module run's own to report.
            if (gblnUseTxtFiles) {
                fromTextFiles(module, caption);
            } else {
                fromDatabase(module, caption);
            }
        });
    }
}
