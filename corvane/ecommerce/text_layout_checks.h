#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where each web column lies in a module's text file, as the operator types it in the
// wizard's layout grids, and the checks a layout passes before it is stored.
//
// Positions and field numbers are kept as typed: the text-file reader skips what lies
// between the columns, so a gap is no fault. Two columns in the same place are, and are
// refused rather than silently moved, since the file would then be read from other
// characters or fields than the operator said.

enum class LayoutKind { Fixed, Delimited };

// One grid row: the web column and, as typed, its first and last character (fixed) or its
// field number (delimited, in `start`; `end` unused). "0" or "" means not in the file.
struct LayoutRow {
    QString name;
    QString start;
    QString end{};
};

struct LayoutCheck {
    bool passed = false;
    QString message;  // what the operator is told; "" when passed
    int row = -1;     // the grid row to go to, when one value is at fault
    int column = -1;  // 1 the start point or field number, 2 the end point
};

// Checks `rows` and, when they pass, leaves them normalised (whole non-negative numbers,
// empty as 0, sorted by position, absent columns first). `keys` are the table's key
// columns, which must be in the file.
LayoutCheck ValidateLayoutGrid(QList<LayoutRow>& rows, LayoutKind kind, const QStringList& keys);
