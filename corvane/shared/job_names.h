#pragma once

#include <QString>
#include <optional>

// The names a job is run by: a sync, a folder sync or a transfer profile. Such a name
// travels on the command line ("/NAME/s") and, for a sync, as a web table name in the
// site's code page, so a name that either cannot carry is refused where it is typed, never
// found out by a run that fails.

// Why `name` cannot name a job, in the current language; nullopt when it can. A name may
// hold only printable characters of Windows-1252, and no "\" or "/" (the command line's
// separators).
std::optional<QString> JobNameRefusal(const QString& name);
