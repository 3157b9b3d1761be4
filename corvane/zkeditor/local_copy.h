#pragma once

#include <QList>
#include <QString>

#include "corvane/zkeditor/zk_column_map.h"

// A web-product sync that only brings the web's rows in may keep them in a copy of the web
// table in the program's own database AccessData/Velmor.mdb, in a table named like the sync,
// instead of reading a data source of the operator's.

// The connection text of that database, as its data source "Velmor database" keeps it.
QString LocalCopyConnection();

// The column type a copy gives a web column (its type word and size); empty for a word the
// copy cannot hold, and the column is then left out.
QString LocalCopyColumnType(const WebColumnInfo& column);

// Builds the copy [syncName] in Velmor.mdb (an older copy goes, with its rows) and the sync's
// local table [syncName] and shadow table [Sync_syncName] in the configuration database, all
// with the web table's columns in name order and the primary key "PRIMARIA" on its key
// columns. False and the reason on a failure; the configuration's two tables are made
// together or not at all.
bool CreateLocalCopyTables(const QString& syncName, const QList<WebColumnInfo>& web,
                           QString* error);

// What the wizard stores for such a sync: every web column mapped onto the copy's column of
// the same name, and the copy's table as the source.
ZkSyncDefinition LocalCopyDefinition(const QString& syncName, int syncType,
                                     const QList<WebColumnInfo>& web);
