#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class clsGeneralData;

// After its sends, a two-way run reads again the rows it wrote to a side, so that the side's
// work table settles on what the side stores. Reading only those rows costs a few keyed
// look-ups where reading the whole side would cost as much as the run's first copy of it.

// The conditions, in the side's SQL, that pick the rows the run writes to the side (its new
// and changed rows: `toDestination`, those of tbl_source, else those of tbl_destination), a
// few hundred keys each; an empty list when it writes none. nullopt when the whole side is
// to be read again: many rows, a source read through several tables or a query, or a key
// value that has no plain literal.
std::optional<QStringList> WrittenRowConditions(clsGeneralData& profile, bool toDestination);
