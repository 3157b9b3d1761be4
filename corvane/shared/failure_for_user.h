#pragma once

#include <QString>

// A failure as its user reads it: what failed and why in plain words (the site that does
// not answer, the login it refused, the data source that cannot be opened with the driver's
// reason), no procedure names or error numbers. The other log lines keep those for whoever
// looks deeper; a failed unattended run prints the newest of these texts on its standard
// error.

// Logs `text` and keeps it as the newest failure for the user.
void WriteFailureForUser(const QString& text);

// The same for a failure told from inside a database call (a wait for a lock given up): the
// line is logged as WriteLogInsideDatabaseCall logs it.
void WriteFailureForUserInsideDatabaseCall(const QString& text);

// Keeps `text` as the newest failure for the user without logging it: for a failure whose
// caller logs the same text.
void KeepFailureForUser(const QString& text);

// The newest text given to WriteFailureForUser in this process; "" when none was.
QString FailureForUser();
