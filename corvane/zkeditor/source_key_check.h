#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/jet/catalog.h"

// Before a sync that writes into its source is saved, every column of the source table's
// primary key, foreign keys and unique indexes must be filled by the sync: mapped to a web
// column, or (for a fetch-only sync) given a default value. Otherwise the rows it writes
// would be refused or could not be found again.

struct MissingKeyColumn {
    enum class Kind { PrimaryKey, ForeignKey, UniqueIndex };
    QString column;  // as the catalog spells it
    Kind kind = Kind::PrimaryKey;
};

// The first key column of `table` that `filled` (names compared without regard to case)
// does not hold: the primary key's, then the foreign keys', then the unique indexes'.
std::optional<MissingKeyColumn> FirstUnfilledKeyColumn(const platform::jet::Table& table,
                                                       const QStringList& filled);

// The operator's message for it.
QString MissingKeyColumnText(const MissingKeyColumn& missing);
