#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "corvane/web/model_document.h"

// Globals of the web client, and the column list of the running sync that the engine's
// remote step sets and the table fetch reads (it lives here because the fetch, which is
// built before the engine, cleans it in place).

// The columns of the running sync: "[SyncStatus]," followed by the sync table's fields.
extern QString gstrSyncColumns;

// The site's web databases from the last successful ReadDatabases: rows 0 to n - 1 hold
// the name (column 0) and the code "zkN" (column 1) in the order of the site's answer;
// row n exists and stays empty. No rows before the first read.
extern QVector<QStringList> WebDatabaseList;

// The running sync's exchange file in the account's sync area, without ".gz": a name that
// no other run uses, so that runs of other installations on the same account never read
// each other's rows. Empty outside a run.
extern QString gstrRunExchangeFile;

// The file name of the site's custom e-commerce model, as the menu answer names it.
extern QString gstrEBusinessXml;

// The program's current e-commerce model document.
extern ModelDocument gxmlEBusiness;
// The e-commerce module's name (the model's first attribute).
extern QString gstrEBusinessName;
// The order-import library's file name and class identifier, as last recorded.
extern QString gstrDllName;
extern QString gstrDllClass;
