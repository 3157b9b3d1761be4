#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "corvane/zktext/text_layout_grid.h"
#include "corvane/zktext/web_table_struct.h"

// The local table [t] and the shadow table [Sync_t] of a web-product text sync, in the
// configuration database: SyncStatus (and SyncDove in the shadow) then the columns the
// layout places, in name order, with the types their web types give; the primary key
// "PRIMARIA" on the key columns (the shadow's led by SyncDove).

// The key columns of the tables: the web table's keys, or for the contacts table the
// required columns of the layout in use (a contact series' columns).
QStringList TextSyncKeyColumns(const QList<WebTableField>& fields, bool contacts,
                               const QStringList& layoutKeys);

// Replaces both tables. Runs inside the caller's transaction on the configuration
// database, so that a failure leaves the old tables as they were; raises CorvaneError when
// a statement fails, when a key column is not in the file and when there is no key.
void CreateTxtSyncTables(const QString& sync, const QList<WebTableField>& fields,
                         const QList<ZkGridRow>& rows, const QStringList& keys);
