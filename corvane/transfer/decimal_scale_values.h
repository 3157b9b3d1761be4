#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "platform/ado/field_types.h"

// A server's decimal column (decimal(p,s), numeric(p,s)) stores a value with more digits after
// the point than its scale rounded, without a word: 2.675 arrives in a decimal(10,2) as 2.68,
// -2.5 in a decimal(5,0) as -3. A database file keeps whatever it is given, so a two-way
// profile would leave the file with one value and the server with another, for good. The send
// refuses the row that holds such a value, or one with more digits before the point than the
// column keeps, as it refuses a real with a fraction for a whole-number column: by name,
// before its statement, at every run until the source mends it.

// The digits a decimal column keeps.
struct DecimalDigits {
    int precision = 0;  // in all
    int scale = 0;      // after the point
};

// The digits a column of `type` keeps: a decimal or numeric one whose driver tells them; none
// for any other.
std::optional<DecimalDigits> DeclaredDecimalDigits(const platform::ado::FieldType& type);

// True when the column would keep `value` as another number: one with more digits after the
// point than the scale, or more before it than the precision leaves, counted on the value's
// decimal text (a double's shortest text: 2.675, never the 2.67499… it holds), an infinity,
// NaN. A text that spells no number is the column's to refuse.
bool ChangedInDecimalColumn(const QVariant& value, const DecimalDigits& digits);

// Why a row with `value` (ChangedInDecimalColumn) for `column` is refused, in the operator's
// language.
QString ChangedInDecimalColumnReason(const QString& column, const QVariant& value,
                                     const DecimalDigits& digits);
