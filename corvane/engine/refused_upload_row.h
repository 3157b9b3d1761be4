#pragma once

#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// The site refuses a whole upload for one value its column cannot hold, naming the row by
// its place in the upload file ("... at row 3"), which no person can find. `err` gets the
// key of that row as the local copy holds it ("Codice = K0003"), read from the compressed
// upload file `upload` + ".gz", whose lines hold the state and the columns of `table`; `err` as it
// is when it names no row or the file does not hold it. A value past its web column's range
// gets the way out too: "Verifica" makes the web table again.
QString withRefusedRowKey(const QString& err, const QString& upload,
                          const SyncTableDefinition& table, const QStringList& keys);
