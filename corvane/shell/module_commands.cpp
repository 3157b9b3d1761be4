#include "corvane/shell/module_commands.h"

#include <QAction>

#include "corvane/shell/command_table.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"

std::vector<std::pair<QString, QString>> ModuleCommands() {
    // The groups whose captions carry their last run, but orders (the order import), and
    // the other tables, which have no last run of their own.
    std::vector<std::pair<QString, QString>> modules;
    for (const auto& [word, key] : ECommerceGroupKeys()) {
        if (word != QStringLiteral("orders")) {
            modules.emplace_back(key, word);
        }
    }
    modules.emplace_back(QStringLiteral("kOther"), QStringLiteral("other"));
    return modules;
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
