/*
 * Binds the Orders command to the module name "orders", for the database syncs and for the
 * text-file syncs.
 */
#include "corvane/ecommerce/orders_module_runs.h"

#include "corvane/ecommerce/general_sync.h"
#include "corvane/ecommerce/sync_ext.h"

bool RunOrdersModuleSync(const QString& caption) {
    return GeneralSync(QStringLiteral("orders"), caption);
}

void RunOrdersTextExport(const QString& caption) {
    SyncExt(QStringLiteral("orders"), caption);
}
