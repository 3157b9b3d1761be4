#pragma once

#include "corvane/engine/remote_sync.h"

// Every fetch of the web's changes picks rows by their state; without an index on
// SyncStatus the site reads the whole web table for the few marked rows. Tables the
// program creates carry the index from the start; a table made by an older version gets it
// here, at its next run. E-commerce and web-product tables belong to the site's own model
// and are left as they are.
void EnsureWebStateIndex(const RemoteSyncSettings& sync, bool isESync);

// A first run that sends more than one batch loads the web table in bulk: the index is
// dropped before its first batch and built once after its last, which costs less than
// keeping it up to date row by row. A run stopped in between leaves the table without the
// index until the next run, which adds it back before it reads the table.
void DropWebStateIndexForBulkLoad(const RemoteSyncSettings& sync, bool isESync);

// The statement that adds the index; MariaDB refuses it with 1061 when it exists already.
QString WebStateIndexStatement(const QString& webTable);
