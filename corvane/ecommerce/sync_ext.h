#pragma once

#include <QString>

// The run of one e-commerce module whose data comes from text files. Refused (message and
// log) while database syncs of the module's tables exist. Interactively the text-file
// wizard comes first (Cancel ends the run); unattended runs use the text syncs as they are.
// Then every text sync of the module runs, and for orders the new web orders are written
// to the folder TxtWebOrd of the application folder.
//
// True when every text sync ran and succeeded and, for orders, the order file was written
// (or there was no new order). False when the model has no table for the module, the run
// was refused or cancelled, no text sync exists, a sync failed or the order file failed.
bool SyncExt(const QString& module, QString caption);

// The module's table names in the text model, as written there, in document order.
QStringList TextModelTables(const QString& module);
