#pragma once

#include <QString>

// The engine's own run globals.

// Set when the local exploration removed source rows whose key was Null or duplicated;
// cleared by the work-table load, read by the run driver's end report.
extern bool gblnSomeRowsSkipped;

// The text driver's description file of the run folder's text files.
extern const QString SCHEMA_FILE;
