#pragma once

#include "corvane/engine/remote_sync.h"

// Every fetch of the web's changes picks rows by their state; without an index on
// SyncStatus the site reads the whole web table for the few marked rows. Tables the
// program creates carry the index from the start; a table made by an older version gets it
// here, at its next run. E-commerce and web-product tables belong to the site's own model
// and are left as they are.
void EnsureWebStateIndex(const RemoteSyncSettings& sync, bool isESync);

// The query whose rows are those of the index, when the table has it.
QString WebStateIndexQuery(const QString& webTable);

// The statement that adds the index; MariaDB refuses it with 1061 when it exists already.
QString WebStateIndexStatement(const QString& webTable);
