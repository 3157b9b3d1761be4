#pragma once

#include <QStringList>

#include "corvane/editors/web_product_answer.h"

// What the new-sync wizard asks of the site and of the configuration for a sync of one of
// the web product's own tables.

// Asks the site for the tables of the web database `database`, with the retries of every web
// request. nullopt when no usable answer came (the status bar is back to ready).
std::optional<QList<WebProductTable>> LoadWebTables(int database);

// The syncs that may be the parent (companies) sync of a contact-persons sync: company
// syncs of the web table "zk_contacts", under that name or a local one, whose query links
// the persons through columns aliased "tsync…". A failure is said and gives no syncs.
QStringList LoadParentSyncs();
