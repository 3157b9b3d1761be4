#pragma once

#include <QString>
#include <QVariant>

// A database file's (SQLite's) whole numbers run from -9223372036854775808 to
// 9223372036854775807. A column of integer affinity given a number past them (its digits, a
// double) stores the nearest real without a word: a value of an unsigned 64-bit column such
// as 18446744073709551615 would arrive as 1.8446744073709552e+19, and the work tables, whose
// columns for it have that affinity too, hold it so already. A send refuses the row that
// holds such a value, as a server refuses one out of its integer column's range.

// True for a declared type to which SQLite gives integer affinity ("integer", "bigint
// unsigned", "int" ...).
bool HasIntegerAffinity(const QString& declaredType);

// True when `value`, an unsigned integer or a double, is one that a file's integer column
// cannot hold as an integer: past its integers, or the double -2^63, which SQLite keeps there
// as a real (it is the nearest double of -9223372036854775809 too).
bool BeyondFileIntegers(const QVariant& value);

// A condition of SQL, true for every row whose `quotedColumn`, of integer affinity, holds
// such a number: as SQLite holds it there, a real.
QString BeyondFileIntegersCondition(const QString& quotedColumn);

// Why a row with `value` (BeyondFileIntegers) for `column` is refused, in the operator's
// language.
QString BeyondFileIntegersReason(const QString& column, const QVariant& value);
