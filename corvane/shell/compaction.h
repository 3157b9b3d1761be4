#pragma once

#include <QString>

// Compaction of the configuration database Locale.mdb: a compacted copy tmp.mdb is written
// beside it and then takes its place. A start that finds tmp.mdb but no Locale.mdb takes
// the copy (the local databases' set-up).

// The "\compact" command: drops the work tables interrupted runs may have left, compacts,
// empties the run slots and reopens gcnnLocale. False, with a log line, when the file
// could not be compacted (it is then left as it was and reopened).
bool CompactLocalDb();

// The question of an interactive start. False when the program must end (the compaction
// failed after the operator said Yes, and a message said so).
bool AskAndCompactAtStartup();

// Compacts Locale.mdb into tmp.mdb and puts the copy in its place; gcnnLocale must be
// closed. False with the reason when nothing was replaced.
bool CompactLocaleFile(QString* error);
