#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "corvane/editors/sync_query_text.h"

// What the field chooser offers and what it hands back: one row per column a sync can carry,
// and the column list of a SELECT built from the ticked ones.

// One offered column: its name, the caption of its type and its defined size ("" for 0).
struct ChooserRow {
    QString name;
    QString typeCaption;
    QString sizeText;
};

// The columns of a table a sync can carry, in the table's order: not "SyncStatus" (exactly so
// written) and not a column of an unusable type.
QList<ChooserRow> ChooserRows(const QList<SourceColumn>& columns);

// One entry of the column list: a plain name as it stands; any other name quoted with the
// source's marks and given an alias that is a plain name (blanks and other signs as "_", a
// leading "_" before a digit): [Ragione sociale] as Ragione_sociale, [2Anno] as _2Anno.
QString ColumnListEntry(const QString& name, const QuoteMarks& marks);

// The entries of the ticked columns, in list order, joined by commas.
QString ColumnListText(const QStringList& tickedNames, const QuoteMarks& marks);
