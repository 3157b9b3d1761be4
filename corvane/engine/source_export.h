#pragma once

#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

#include "corvane/engine/sync_table.h"
#include "corvane/engine/unheld_texts.h"
#include "platform/ado/ado_types.h"

namespace platform::ado {
class Connection;
}

// The source export: the sync's query run once on its data source, every row written as
// one line of the export file, with the schema.ini section that describes the file.
//
// File: no header; one field per column of the local copy but the status, in the
// definition's order, separated by TAB, each line ending CR LF; Windows-1252. Numbers with
// "."; dates as "yyyy-mm-dd hh:nn:ss" whatever the sync's date pattern; texts in double quotes with
// quotes doubled; Booleans -1 and 0; Null an empty field, except in a key column, which gets 0, a
// quoted blank or 1 January 1900.

// Writes runFolder/exportFile and replaces runFolder/schemaFile with its section. ""
// on success, else the error text. `unheld`, when given, gets the values whose text the
// file's code page cannot hold, each with its row's place in the file (from 1).
QString saveRecordsetSourceIntoTextFile(const SyncSettings& sync, platform::ado::Connection& source,
                                        const QString& runFolder, const QString& exportFile,
                                        const QString& schemaFile,
                                        UnheldTextNotes* unheld = nullptr);

// Why a run stops at a source time that no time of day holds ("838:59:59", "-00:00:01",
// "24:00:00"): the web's DATETIME cannot hold it, and any value sent for it would be another.
// Names the sync, the row's key ("k = value, ..."), the column and the value.
// The time of day "hh:mm:ss" (with any fraction of a second, cut) spells; invalid for any
// other text, a time beyond a day or below zero among them.
QTime timeOfDayToTheSecond(const QString& text);

QString unheldTimeText(const QString& sync, const QString& key, const QString& column,
                       const QString& value);

// A source value as the export takes it from a recordset field of ADO type `fieldType`: a time
// of day read as text goes to the second (a QTime), as the web's DATETIME holds it; nullopt
// for a time no time of day holds. Any other value as it is.
std::optional<QVariant> exportedFieldValue(platform::ado::DataType fieldType,
                                           const QVariant& value);

// The date pattern the export writes and declares: "yyyy-mm-dd hh:nn:ss".
QString exportDatePattern();

// The messages of a column the export file cannot carry: its type has no word in the
// schema section (once, as the section is written), and its values are left out (once, at
// the first row).
void reportUntypedColumn(const QString& column);
void reportUnknownFieldType(const QString& column);

// The schema.ini section of the export file: its opening lines, then one line per column
// (the local copy's columns but the status, in definition order).
QStringList exportSchemaSection(const QList<SyncColumn>& columns, const QString& exportFile);
