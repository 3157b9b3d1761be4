#pragma once

#include <QString>

// The application folder: the base of every file path the program keeps (databases, logs,
// work folders). $CORVANE_HOME when set, else $XDG_DATA_HOME/corvane (by default
// ~/.local/share/corvane). Created owner-only on first use. No trailing slash.
namespace platform {

QString appFolder();

// The same path, whether the folder exists or not; nothing is created. A run that may end
// before it uses the folder asks with this, so that it leaves nothing behind.
QString appFolderPath();

// A path below the application folder; "\" separators in `relative` are written as "/".
QString appFile(const QString& relative);

// Creates `path` and any missing parents owner-only (0700), and makes an existing `path`
// owner-only too. True when the folder exists.
bool makeOwnerOnlyFolder(const QString& path);

}  // namespace platform
