#pragma once

#include <QString>

// The run of one e-commerce module whose data comes from an ERP database: the module's
// syncs are created from the site's model when missing (in the group and data source the
// operator chooses once), the orders syncs keep their confirmation mode, and every sync of
// the module runs.
//
// True when every sync of the module ran and succeeded. False when nothing ran (no model
// tables, the chooser cancelled, the data source of the existing syncs missing, an error)
// and when a sync failed; the remaining syncs still run after a failed one.
//
// An unattended run of a module that has no syncs yet cannot ask anyone: it takes the one
// ERP database among the configured data sources, and when there is none or more than one
// it logs that the module is not set up and gives false.
bool GeneralSync(const QString& module, const QString& caption);
