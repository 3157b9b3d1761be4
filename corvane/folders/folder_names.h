#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <optional>

struct stat;

// The name forms of a folder sync's items and the texts of its run.
//
// An item's name is relative to the synchronised folder: its levels are joined by "\" in
// dir_<name> (the local form) and by "/" in web_<name> and Dync_<name> (the web form).

namespace corvane::folders {

// The text of `key` (form "moddirsync", object "vars") in the current language. Each call
// is a query: loops look their texts up once.
QString DirSyncText(const char* key, const QString& defaultText);

// The progress text of the status bar: the prefix, the position, "-" and the count.
QString ProgressText(const QString& prefix, int position, int count);

// Shows the progress text in the status bar (SetStatusBar, picture `status`). An unattended
// run shows no status bar and builds no text: the scans report every item of the tree.
void ShowProgress(const QString& prefix, int position, int count, long status = 1);

// Whole seconds from 1970-01-01 00:00 to `time` read as local wall-clock time (no time-zone
// conversion), the way the local side's times are stored.
qint64 LocalSeconds(const QDateTime& time);
// LocalSeconds of the clock's now.
qint64 LocalSecondsNow();

// LocalSeconds of the last modification of `item`, read straight from the file system (the
// time `item` holds when that fails). A walk of thousands of files calls it for each: the
// time-zone offset is worked out once per quarter of an hour of file times, the steps in
// which offsets change, not once per file.
qint64 ModifiedLocalSeconds(const QFileInfo& item);

// What one look at a local file tells of its version: ModifiedLocalSeconds, the same time to
// the nanosecond (those seconds times 10^9 plus the fraction the file system keeps, zero where
// it keeps none), and the size. An edit whose time was put back to the second, or made within
// the second of the last look, still tells by one of the last two. Neither is known for an
// item that is no file or cannot be looked at.
struct LocalStamp {
    qint64 seconds = 0;
    std::optional<qint64> nanos;
    std::optional<qint64> size;
};
LocalStamp LocalStampOf(const QFileInfo& item);
// The same, of what stat() or fstat() gave for a file.
LocalStamp LocalStampOfStatus(const struct stat& status);

// Whether `nanos`, a LocalStamp's, is the finer time of `seconds`: a record whose time was
// written since without it holds a finer time of another second, or none.
bool IsFinerTimeOf(const std::optional<qint64>& nanos, qint64 seconds);

// Whether the finer times `a` and `b` are one instant kept at two precisions: each cut to the
// coarser step of the two (the largest power of ten that divides its fraction of a second) is
// the same. A folder moved to a file system that keeps fewer digits, or a share served another
// way, reads so.
bool IsSameTimeAtCoarserPrecision(qint64 a, qint64 b);

// Whether `stamp`, a look at a local file now, is the version a row recorded with the time
// `seconds` and, where it holds them (IsFinerTimeOf), the finer time `nanos` and the size `size`:
// an edit made since whose time was put back to the second still tells by these.
bool IsRecordedStamp(const LocalStamp& stamp, qint64 seconds, const std::optional<qint64>& nanos,
                     const std::optional<qint64>& size);

// The local form of a web-form name, and back.
QString ToLocalName(const QString& webName);
QString ToWebName(const QString& localName);

// The path on disk of an item: the folder sync's directory and the item's name.
QString LocalPathOf(const QString& folderPath, const QString& name);

// The path of the copy of a web file held beside the local file `localPath` until it takes
// that file's place. Its name holds a "\", which no synchronised name can (the local scan
// skips such names), so it never meets an item of the sync; and it depends on the file's
// name alone, so that a run finds the copy a stopped run left.
QString HeldCopyPathOf(const QString& localPath);

// True for the name of a copy HeldCopyPathOf names.
bool IsHeldCopyName(const QString& fileName);

// The path in the site's file store: the trimmed web folder, "/" and the web-form name;
// the name alone when the web folder is blank.
QString WebPathOf(const QString& webFolder, const QString& webName);

// The part of a web-form name before its last "/" ("" when none).
QString ParentOf(const QString& webName);

// Of `candidates` (web forms), which may hold the file `fname` (web form) moved with a folder
// renamed or moved above it, the one at the same place below that folder: the one sharing most
// levels with `fname` counted from the end, its file name at least. Where several share as many,
// the one whose shared levels lie directly in a folder holding all of them: the path below the
// renamed folder is the same, where another copy has a level more below it ("sub/x.txt" is
// "sub2/x.txt", not "sub2/b/x.txt"). Copies of one template in several folders, or at several
// depths of one, are told apart so; nothing where they cannot be.
std::optional<qsizetype> CopyAtTheSamePlace(const QString& fname, const QStringList& candidates);

// True for a relative web-form name that stays inside the folder it is relative to: not
// empty, no empty, "." or ".." level, no "\" and no NUL. Names from the site's listing are
// joined to the local folder; any other name could write or delete outside it.
bool IsSafeRelativeName(const QString& webName);

// True for a name holding a control character other than TAB, LF and CR: the local side keeps
// such names to itself, and the web's stay there.
bool HoldsUnlistableCharacter(const QString& name);

// `name` as a log line shows it: each such control character written "?".
QString ShownName(const QString& name);

// True for a name that can stand unbracketed in the work tables' names: letters, digits
// and "_" only.
bool IsPlainTableSuffix(const QString& name);

}  // namespace corvane::folders
