#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "corvane/ecommerce/text_layout_checks.h"
#include "corvane/zktext/web_table_struct.h"

// The layout grids of a web-product text sync: one row per web column, where it lies in
// the text file as the operator typed it, its web type and whether it belongs to the key.

struct ZkGridRow {
    QString name;
    QString start;  // first character (fixed) or field number (delimited); "0" = absent
    QString end;    // last character (fixed only)
    QString type;
    QString size;
    bool key = false;  // flagged as key (new contact series)
};

struct ZkLayoutGrids {
    QList<ZkGridRow> fixed;
    QList<ZkGridRow> delimited;
    QStringList keysFixed;  // the columns that must be in the file
    QStringList keysDelimited;
};

// Both grids from the web table's structure: every column absent, the key columns flagged
// and listed as required.
ZkLayoutGrids FillGrids(const QList<WebTableField>& fields);

// Flags the rows named in `names` (trimmed, letter case ignored); the other flags stay.
void FlagGridRows(const QStringList& names, QList<ZkGridRow>& rows);
// Clears every flag, then flags the rows named in `names`.
void ReflagGridRows(const QStringList& names, QList<ZkGridRow>& rows);
// The names of the flagged rows, in row order.
QStringList GetFlaggedColumns(const QList<ZkGridRow>& rows);

// The link columns "tsync1" to "tsync4" that the layout places, joined by "`".
QString GetLinkFields(const QList<ZkGridRow>& rows);

// The required columns a series' link text stands for: its columns, or "c_id" when it has
// none.
QStringList SeriesKeyColumns(const QString& links);

// The message when a link column of `linkFields` is in the grid but not in the file; ""
// when every one is placed.
QString CheckLinkFields(const QList<ZkGridRow>& rows, LayoutKind kind, const QString& linkFields);

// The check before a layout is stored: positions become whole non-negative numbers (a
// sign is dropped; anything else, decimals included, is refused on its row and column),
// then the order and required-column checks; the rows come back sorted by position. With
// `linkFields` set, the link columns must be placed too. Nothing in `rows` changes unless
// the check passes.
LayoutCheck CheckGridData(QList<ZkGridRow>& rows, LayoutKind kind, const QStringList& keys,
                          const QString* linkFields);
