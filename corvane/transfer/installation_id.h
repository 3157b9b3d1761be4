#pragma once

#include <QString>
#include <QStringList>

// This installation's own mark: twelve random hexadecimal digits, made at its first need and
// kept in its transfer database (SyncDB.mdb), so that what its profiles leave in a user's
// database is told from what another installation's profiles of the same numbers leave there.
// The mark is kept with the place of the folder that holds the database and the machine it
// runs on: a folder copied whole (to another place, or to another machine) finds them
// different and makes a mark of its own, so the copy and the original never share a note.
// The original's notes stay the original's. A folder moved on its machine (its former place
// no longer holds that mark) makes a new mark too, and keeps the former one among its former
// marks. The machine is kept as a value derived from its id for this program, never the id.
// Empty when the transfer database is not open or cannot keep it.
QString InstallationId();

// The marks this installation had before its folder was moved on its machine: what its
// profiles left under them belongs to no installation any more.
QStringList FormerInstallationIds();
