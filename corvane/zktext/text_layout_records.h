#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "corvane/ecommerce/text_layout_store.h"
#include "corvane/zktext/text_layout_grid.h"

// The stored layout of a web-product text sync: its PRG_TxtCampi rows (one a web column)
// and its Prg_TxtSpecification row, the same records the e-commerce text syncs keep and
// the engine's text-file reader reads, here with IsForEbus 0 and the file's date format.

struct ZkTextSettings {
    TextFileSettings file;  // folder, header line, decimal separator, format
    QString dateFormat;     // the text driver's date notation; blank stores "yyyy-mm-dd"
};

// Stores `rows` (checked by CheckGridData) as the layout of `kind`: each column's position
// (the other kind's positions become 0), a column without a record gets one with the type
// its web type gives, and exactly the columns of `keys` are marked as key. Runs inside the
// caller's transaction on the configuration database; raises CorvaneError on failure.
void StoreZkTextLayout(const QString& sync, LayoutKind kind, const QList<ZkGridRow>& rows,
                       const QStringList& keys, const ZkTextSettings& settings);

struct ZkStoredLayout {
    LayoutKind kind = LayoutKind::Delimited;
    ZkTextSettings settings;
    QList<ZkGridRow> rows;  // by position, absent columns first; "Text" for sized text
    QStringList keys;
    int priority = 0;
    int webDatabase = 0;
};

// The stored layout of `sync`; nullopt when it has no settings row or no column record.
std::optional<ZkStoredLayout> LoadZkTextLayout(const QString& sync);

// True when `sync` has column records: a layout was stored before.
bool HasZkTextLayout(const QString& sync);
