#pragma once

#include <QString>

// What the start-up tells about its own failures: the operator (a box, unless unattended),
// the log, and the mail on failures when the mail settings ask for it.

// The general failure of the start-up, shown, logged and mailed; `text` says what failed.
void ReportStartupFailure(const QString& text);

// Opens the SQL Server store the configuration names (none configured is no failure). When
// it cannot be opened, the log so far, which says why, is mailed. False then.
bool OpenStoreAtStartup();
