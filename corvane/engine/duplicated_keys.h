#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

#include "corvane/engine/sync_table.h"

// The keys a run leaves out because the source holds them in several spellings the web takes
// for one (DeleteDuplicates), by sync, as the web folds them. The exploration puts the local
// copy's rows in their place, so an edit the source made of such a row since the last run
// cannot meet the web's change of that key by the conflict rule: the exchange lets those
// web changes wait on the web, named, until the source is put right
// (LetWebChangesOfDuplicatedKeysWait). Where the source's rows of the key are as the local
// copy holds them, the web's change goes through as any other: its deletion is how such a
// duplicate is often mended.

// The web's fold of a key given as its key columns' values in order, `textKey` saying which
// of them hold text: equal for keys that are one row on the web.
QByteArray WebFoldOfKey(const QVariantList& key, const QList<bool>& textKey);

// Notes, in place of any noted before for the sync `localCopy` (the local copy's table), the
// keys of the rows of `table` whose key the table `aside` holds as the web folds it (the keys
// left out) and that differ from the local copy's row of their exact spelling: the source edited
// them since the last run. `keyColumns` with `textKeyColumns`, those of them holding text. The
// store's error and the statement that failed; nullopt when done.
std::optional<std::pair<QSqlError, QString>> NoteDuplicatedKeysEditedHere(
    const QSqlDatabase& store, const QString& table, const QString& localCopy,
    const QStringList& keyColumns, const QStringList& textKeyColumns, const QString& aside);

// Forgets what was noted for the sync: a run whose source holds no duplicate holds nothing
// back.
void ForgetDuplicatedKeys(const QString& syncId);

// The web's changes and deletions of the keys noted (NoteDuplicatedKeysEditedHere, taken from
// the note) leave the fetched rows of the sync's shadow table on `store`: the web keeps them
// marked, and they come again at a later run, when the conflict rule can set them against
// the source's row of their spelling. The log names them. "" when done, else the store's error.
QString LetWebChangesOfDuplicatedKeysWait(const QSqlDatabase& store, const SyncSettings& sync);
