#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// How one value of a database source is spelled in the source export file, before the
// file's encoding: the single place that decides it, for the file and for the direct copy
// that must give the same values without the file.

struct ExportValueText {
    QString text;
    bool quoted = false;  // written between double quotes, quotes doubled
};

// The text of `value` in a column of ADO type `type`: Null an empty unquoted text, except
// in a key column, which gets 0, a quoted blank or 1 January 1900; texts quoted; Booleans
// -1 and 0; numbers with "."; dates in the export's own pattern. A column type the file
// cannot carry gives an empty text. nullopt when a date column's value is not a date, or a
// number column's value is text that cannot stand unquoted in the file.
std::optional<ExportValueText> exportValueText(int type, bool isKey, const QVariant& value);

// True for the column types whose values the export writes.
bool isExportedType(int type);
