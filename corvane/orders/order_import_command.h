#pragma once

#include <QString>
#include <functional>

// The main window's Orders command: the orders module's sync brings the web's new orders
// into the local order tables, then the order-import library enters them into the ERP (in
// text-file mode the module's text variant writes them to files instead).

// The e-commerce syncs install how the orders module runs: `databaseSync` returns false when
// the command is to stop; `textExport` is the text-file variant.
void SetOrdersModuleRuns(std::function<bool(const QString& caption)> databaseSync,
                         std::function<void(const QString& caption)> textExport);

// The command itself.
void RunOrderImport();

// Gives the main window's Orders command (kOrders) its handler.
void InstallOrderCommands();
