#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

#include "corvane/zkeditor/zk_column_map.h"

// The wizard's small aids beside its pages: the help texts and the reset of a saved sync.

// The help of the series controls: how contact series, their key columns and the link
// columns between companies and their contact persons work.
QString SeriesHelpText();
// The help beside the query: what a source query may hold for each kind of sync.
QString QueryHelpText();
// The help beside the local-copy option: where the copy of the web table of sync `syncName`
// is kept.
QString LocalCopyHelpText(const QString& syncName);

// What the reset rule reads of a saved sync.
struct ResetFacts {
    bool opened = false;           // a saved sync is edited
    QString name;                  // its name
    QString alias;                 // the web table it feeds, when not its own name
    QString parent;                // its parent sync (a contact-persons sync)
    bool namedAsWebTable = false;  // another sync's web table is this sync's
};

// Whether the wizard offers the reset: only a saved sync that feeds a web table of its own
// (not the shared contacts table, not another sync's table) and has no parent sync, since
// the reset empties the whole web table and the local copy of that name.
bool OffersReset(const ResetFacts& facts);

// Whether some sync names `syncName` as its web table.
bool IsNamedAsWebTable(const QString& syncName);

// Whether the syncs `first` and `second` feed different web databases; also when either
// of them does not exist.
bool SyncDatabasesDiffer(const QString& first, const QString& second);

// The sync `alias`, whose web table a new sync now shares in the same web database, becomes
// an explicit alias of itself; the contacts table's own sync also becomes publish-only,
// since the series syncs write its rows back. False with `error` when the store refuses.
bool MakeExplicitAlias(const QString& alias, QString* error);

// The pairs of a column map as one text (each mapped web column followed by its local
// column, by descending local column): two maps with the same pairs give the same text.
QString MapSignature(const QList<ColumnMapRow>& map);

// The web statement that marks the rows of a sync's own web table `table` new again (with
// the site's letter for a new row, "A", or "B" on a version-5 site), so the next run brings
// them in; deleted rows stay as they are, and in the contacts table (`contactsSeries` not
// empty) only the rows of that series and kind (`persons`) are marked.
QString WebRowsAsNewStatement(const QString& table, const QString& contactsSeries, bool persons,
                              bool version5);

// Where a window whose frame is `frame` stands so that it lies on the screen's free area
// `available`: moved back left and up as far as it reaches past the right and bottom edges,
// never past the left and top ones. Its size is kept.
QRect KeptOnScreen(const QRect& frame, const QRect& available);
