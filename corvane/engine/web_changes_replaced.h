#pragma once

#include <QStringList>

// Names in the run's log the web's changes of rows the source deleted while it holds another
// row whose key the web takes for the same: that row reaches the web in their place, so the
// changes are discarded. `keys` gives each change's key as the log names a row ("k = value;"
// per key column), one line each under one heading; nothing when it is empty. The caller
// counts them among the edits discarded.
void NameWebChangesReplaced(const QStringList& keys);
