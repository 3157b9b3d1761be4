#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "corvane/zkeditor/zk_column_map.h"

// What the wizard knows when the operator presses Finish on its mapping page.
struct FinishChoices {
    bool openedSync = false;         // an existing sync is edited: its series stays
    bool contactsTable = false;      // the web table is the contacts table
    bool existingSeries = false;     // a listed series was picked (else a new code is typed)
    QString seriesCode;              // the picked or typed code
    bool seriesHasKeys = true;       // the picked series names its key columns
    bool seriesTaken = false;        // another sync of the same kind serves the code
    bool personsWithParent = false;  // a contact-persons sync linked to a companies sync
    int syncType = 0;
    QList<ColumnMapRow> map;
    QStringList localColumns;  // the columns the source offers
};

// The first reason the choices cannot be finished, in the operator's words, with the row of
// the map it concerns (-1 for none); an empty text when they can.
struct FinishProblem {
    QString text;
    int row = -1;
    bool ok() const { return text.isEmpty(); }
};
FinishProblem CheckBeforeFinish(const FinishChoices& choices);

// Whether a contacts sync maps a local column to one of the link columns tsync1..tsync4.
bool HasContactLinkColumns(const QList<ColumnMapRow>& map);

// The local columns mapped to the link columns, joined by backquotes, in map order.
QString LinkFieldsParent(const QList<ColumnMapRow>& map);
