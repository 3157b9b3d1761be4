#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/engine/sync_table.h"

// Text-file sources: a sync whose rows come from the file named after it (T + ".txt") in
// a folder of the operator's, laid out as the tables Prg_TxtSpecification and
// PRG_TxtCampi of the configuration database describe. The layout becomes the file's
// section in the schema.ini of the folder the file is read from. Every field is declared
// at its own place: a delimited field by its field number, a fixed-width field by its
// first position, with "__gap" fields for what the layout leaves out, so that no value
// lands in a neighbour's column.

// Writes the schema.ini section and gives the folder to read from and the file's name
// there: the operator's folder interactively (only this file's section of an existing
// schema.ini changes), the run folder in unattended runs (the file is copied there; a
// failed copy fails). False with the error text when the settings, folder or file are
// missing or anything fails.
bool prepareTextFileSource(const SyncSettings& sync, const QSqlDatabase& configuration,
                           const QString& runFolder, bool silent, QString& errorText,
                           QString& readFolder, QString& fileName);
