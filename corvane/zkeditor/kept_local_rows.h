#pragma once

#include <QString>

// A saved sync whose column map changed gets its local copy built again. Its rows are set
// aside first and carried into the new copy, for the columns both have, and the next run is
// told to send every row again, as a reset that keeps the web rows does: the run still tells
// the source's edits, deletions and new rows since its last run from the web's own changes,
// and only the rows the web application marked meet the source by the sync's priority.
// Marking every web row new instead would bring back every row the source deleted since.

// Sets the rows of the local copy `table` aside in the configuration database, in place of
// what was set aside before. False, with the store's reason, when it could not; nothing is
// set aside where the store is SQL Server.
bool SetLocalRowsAside(const QString& table, QString* error);

// Carries the rows set aside into the rebuilt local copy `table`, drops them, and notes that
// the next run sends every row again: all in one transaction. False when nothing was carried:
// nothing set aside, none there, the old copy lacked a column of the new key, or the store
// refused (its reason in `error`); what was set aside is dropped then too.
bool CarryLocalRowsBack(const QString& table, short webDatabase, QString* error);

// Drops the rows set aside for `table`, where the new copy was not built.
void DropLocalRowsAside(const QString& table);
