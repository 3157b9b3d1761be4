#pragma once

#include <QString>

// The engine's own run globals.

// Set when the local exploration removed source rows whose key was Null or duplicated;
// cleared by the work-table load, read by the run driver's end report.
extern bool gblnSomeRowsSkipped;

// Rows the current run moved: sent to the web and received from it. The run driver clears
// them when a sync starts and logs them when it ends.
extern qint64 glngRowsToWeb;
extern qint64 glngRowsFromWeb;

// Whether the current run's conflict rule lets the web's changes win over the source's; set
// when a sync starts. The write-back then brings back a row the source deleted since the
// last run when the web changed it.
extern bool gblnWebWins;

// The log line of those counts in the current language, and its text with "%1" for the rows
// sent and "%2" for the rows received.
QString RowCountsText();
QString RowCountsTemplate();

// The text driver's description file of the run folder's text files.
extern const QString SCHEMA_FILE;
