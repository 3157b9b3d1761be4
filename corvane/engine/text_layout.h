#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// The pieces of a tab-delimited exchange file's schema.ini section that every writer of
// one shares.

// The local copy's columns other than SyncStatus, in the copy's column order.
QList<SyncColumn> columnsWithoutStatus(const SyncTableDefinition& table);

// The text driver's type word of a column, with its leading blank (" Text Width n" with
// the column's width); "" for types a text file cannot carry.
QString schemaType(const SyncColumn& column);

// The opening lines of the section of `fileName`: no header line, tab-delimited ANSI text,
// "." as decimal symbol and dates in `datePattern`.
QStringList tabDelimitedSchemaHead(const QString& fileName, const QString& datePattern);
