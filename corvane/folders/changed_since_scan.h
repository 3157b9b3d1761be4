#pragma once

#include <QFileInfo>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "corvane/folders/web_listing_items.h"
#include "corvane/web/web_file_version.h"

// A run decides from its two scans, then acts; another installation sharing the web folder,
// or this side's user, may change an item in between. An action that would take or replace
// an item acts only on the version the scan saw: on the web the site checks the version named
// in the same request (web_file_version.h); here the file is looked at just before. An item
// changed since is left as it is, with its rows, and named; the next run's scans find the
// change and the conflict rule settles it as if the runs had followed each other.

namespace corvane::folders {

// Keeps the files of `items` as this run's web scan listed them.
void RememberScannedWebFiles(const std::vector<WebItem>& items);

// Forgets the listing of an earlier run: a run that does not scan the web names no version.
void ForgetScannedWebFiles();

// The version of the web file `fname` (web form, letter case as listed) this run's web scan
// saw; none for a file it did not list.
std::optional<WebFileVersion> ScannedWebVersion(const QString& fname);

// The version an upload of the web file `fname` may replace: the one this run's web scan saw, or
// none at all where it listed no file of that name; nothing where the run did not scan the web.
std::optional<WebFileVersion> VersionToReplace(const QString& fname);

// Thrown where the local file a web copy was to replace changed here since the run's local scan
// (a save of this side's user): the copy is not placed, and the file is named in the log as left
// to the next run, whose conflict rule meets the save as any edit.
struct LocalFileChanged : CorvaneError {
    explicit LocalFileChanged(const QString& file)
        : CorvaneError(QStringLiteral("Remote_GetFile"),
                       QStringLiteral("Changed here since scanned: ") + file) {}
};

// Whether the local file at `localPath` (`localName` in dir table `dirTable`) is as this
// run's local scan recorded it: there with the recorded time, or absent where no row, or a
// row of a deleted file, says it was.
bool LocalFileAsScanned(const QString& dirTable, const QString& localName,
                        const QString& localPath);

// Whether the item `info` below a local folder is as the row (`lastModif`, `dtype`, and the
// columns `fmodif_ns` and `fsize` as read, null where unknown) that the local scan recorded for
// it: a file of that version (IsRecordedStamp), or a folder.
bool LocalItemAsRecorded(const QFileInfo& info, qint64 lastModif, int dtype, const QVariant& nanos,
                         const QVariant& size);

// Names in the log the item `fname` (web form) the run leaves because it changed on the web
// (`onWeb`) or here after the run's scans.
void LogLeftAsChangedDuringRun(const QString& fname, bool onWeb);

}  // namespace corvane::folders
