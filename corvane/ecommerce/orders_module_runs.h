#pragma once

#include <QString>

// The orders module as the Orders command runs it before the order import: the module's
// syncs from the ERP database (false when the command is to stop: nothing ran, the
// operator cancelled, or a sync failed), or, in text-file mode, the module's text syncs
// with the web-orders text file.
bool RunOrdersModuleSync(const QString& caption);
void RunOrdersTextExport(const QString& caption);
