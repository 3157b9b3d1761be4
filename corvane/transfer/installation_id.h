#pragma once

#include <QString>

// This installation's own mark: twelve random hexadecimal digits, made at its first need and
// kept in its transfer database (SyncDB.mdb), so that what its profiles leave in a user's
// database is told from what another installation's profiles of the same numbers leave there.
// Empty when the transfer database is not open or cannot keep it.
QString InstallationId();
