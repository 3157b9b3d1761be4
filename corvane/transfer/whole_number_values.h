#pragma once

#include <QString>
#include <QVariant>

// A server's whole-number column given a real with a fraction (1.5, 2.75) stores it rounded,
// without a word (MariaDB takes 1.5 as 2). A database file keeps whatever its integer column
// is given, a real among others, so a profile from one sends such values: the send refuses
// the row that holds one, as it refuses a value out of the column's range.

// True for an ADO type of whole numbers (tinyint to bigint, signed or not).
bool IsWholeNumberColumn(int adoType);

// True when `value` is a real that no whole number equals: a fraction, an infinity, NaN.
bool RoundedIntoWholeNumbers(const QVariant& value);

// Why a row with `value` (RoundedIntoWholeNumbers) for `column` is refused, in the
// operator's language.
QString RoundedIntoWholeNumbersReason(const QString& column, const QVariant& value);
// The same with the value as its text.
QString RoundedIntoWholeNumbersReason(const QString& column, const QString& value);
