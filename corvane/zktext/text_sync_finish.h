#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "corvane/zktext/text_layout_records.h"
#include "corvane/zktext/web_table_struct.h"

class Specifica;

// Finishing the text-sync wizard: every check first, then the series, the date format,
// the layout, the tables (the first time a layout is stored) and the priority in one
// transaction, so that a refused or failed finish stores nothing.

struct ZkTextFinish {
    bool wasOpen = false;  // an existing sync re-opened from the tree
    LayoutKind kind = LayoutKind::Delimited;
    QList<ZkGridRow> rows;  // the visible layout
    QStringList keys;       // its required columns
    ZkTextSettings settings;
    int priority = 0;
    QList<WebTableField> fields;  // the web table's structure (a new layout's tables)
    // A new sync of the contacts table.
    bool newSeries = true;  // a series typed in, not one picked from the site's list
    QString series;
    QString syncPadre;  // the parent (companies) sync of a contact-persons sync
};

// Which control a refusal points at.
enum class FinishFocus { None, Path, Series, Grid };

struct ZkFinishOutcome {
    bool done = false;
    bool created = false;  // a new sync: the caller tells where to run it
    QString message;       // the refusal or failure, "" when done
    FinishFocus focus = FinishFocus::None;
    int row = -1;  // Grid: the row and column at fault
    int column = -1;
};

// True for a sync of the web product's contacts table, by its name or its web table.
bool IsContactsSync(const Specifica& sync);

// The check of the text file's folder: the message when it cannot serve, "" otherwise.
QString CheckTxtFileFolder(const QString& folder, const QString& sync);

// Finishes `sync` with what the wizard shows. On success `finish.rows` hold the stored,
// sorted rows.
ZkFinishOutcome FinishZkTextSync(Specifica& sync, ZkTextFinish& finish);
