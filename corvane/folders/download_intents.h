#pragma once

#include <QFile>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/web_listing_items.h"
#include "corvane/web/web_file_version.h"

class Cartella;

// A web file taken by a run that is stopped before it records the download is already in
// the local folder, while the web row still says the web changed it: a local edit made before
// the next run would then meet the same web change again and, where the web wins, give way to
// a copy this program had already taken. Before the copies of a batch replace their local
// files, the run notes durably which copy each one is (table PRG_CartelliRicevuti: the web
// time it was taken at, the size, time and content hash of the copy, and the local file's time
// before it); recording the downloads forgets the notes in the same commit. The next web scan
// tells from a note left over whether the copy reached the local file, so that only a change
// made after it counts: a copy still under its held name (HeldCopyPathOf) never did, as it
// leaves that name only by the rename that puts it in the local file's place.

namespace corvane::folders {

// The copy of a web file written under its held name beside the local file. Dropped before
// it is noted or placed, it is removed; a noted copy is left for the next run to find, as a
// stopped run leaves it, since its note without it would read as a copy placed.
class HeldCopy {
  public:
    explicit HeldCopy(const QString& localPath);
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;
    ~HeldCopy();

    // Opened for writing by Remote_GetFileHeld.
    QFile& file() { return file_; }

    // Its note is committed: from now on only place() takes it away.
    void noted() { noted_ = true; }

    // Writes the copy through to the disk and renames it over the local file. False, with
    // `err` set, when either fails; the local file is then as it was and the copy is gone.
    bool place(QString& err);

    // The placed copy's time and size, as the disk had them when it took the local file's
    // place: an edit saved over it since, even within that second, is another version.
    const LocalStamp& placedStamp() const { return placedStamp_; }

  private:
    QString localPath_;
    QFile file_;
    bool noted_ = false;
    bool placed_ = false;
    LocalStamp placedStamp_;
};

// A web file fetched in full beside its local file, waiting to replace it.
struct HeldDownload {
    QString fname;  // web form
    QString localName;
    QString localPath;
    qint64 webModif = 0;  // the web time recorded when the copy was taken
    int position = 0;
    std::unique_ptr<HeldCopy> copy;
    qint64 size = 0;
    qint64 modif = 0;  // seconds since 1970 UTC, as the written copy has it
    QString hash;
    std::optional<qint64> priorModif;  // the local file's time before; nothing without one
};

// Fetches the web file `remote` into `held.copy`, opened beside `held.localPath`, and fills in
// what its note holds. False when the site gave no copy (`err` set); throws like
// Remote_GetFileHeld, given `seen` too. Reads the web file block by block, whatever its size.
bool FetchHeldDownload(HeldDownload& held, const QString& remote, QString& err,
                       const std::optional<WebFileVersion>& seen = std::nullopt);

// How fetching a web file for its local file ended.
enum class HeldFetch { Held, Failed, LeftAsChanged };

// Fetches as FetchHeldDownload does, every block only from the version of `held.fname` this
// run's web scan listed: a file another installation changed or deleted since, even between two
// blocks, is left to the next run, named in the log, with nothing held (LeftAsChanged). Failed:
// the site gave no copy (`err` set, or empty at shutdown).
HeldFetch FetchListedDownload(HeldDownload& held, const QString& remote, QString& err);

// Notes `held` in the open transaction; the caller commits before the copy replaces the file.
void RecordDownloadIntent(const QString& cartella, const HeldDownload& held);

// Makes the held names of `held` durable, so that a note committed after it never outlives
// the name that tells its copy was not placed.
void SyncHeldNames(const std::vector<HeldDownload>& held);
void SyncHeldName(const HeldDownload& held);

// The held copies the notes of `cartella` name (cleaned paths): the local scan leaves them to
// the web scan's judgement and removes any other copy a stopped run left.
QSet<QString> NotedHeldCopies(const Cartella& cartella);

// Forgets the note of `fname`, in the transaction that records its download.
void ClearDownloadIntent(const QString& cartella, const QString& fname);

// Forgets every note of `cartella`.
void ClearDownloadIntents(const QString& cartella);

// Forgets every note of `cartella` but those of renames followed here (followed_renames.h),
// which live until the old web name is gone.
void ClearJudgedDownloadIntents(const QString& cartella);

// A web file an earlier run took into the local folder without recording it. While the web
// still holds that same copy, the web's change is taken; where the web changed it again, or
// deleted it, since, the local file that still holds the copy has no change of its own: the
// copy is this program's write, not the user's edit, and the web's later change meets none.
struct LeftDownload {
    QString fname;        // web form, as listed
    qint64 webModif = 0;  // the listed time; 0 where the web changed it since
    // The local file still holds the copy (`localModif` its time as the local scan counts
    // it); otherwise it was changed after the copy replaced it, and that change is the local
    // scan's to report.
    bool localIsTheCopy = false;
    qint64 localModif = 0;
    QString hash = QString();  // the copy's content hash
    bool webChangedSince = false;
};

// Judges every note of `cartella` against the web listing `items` and the local folder. A
// note whose copy never replaced the local file, or whose local file and web file both changed
// since, gives nothing: the scans treat the file as always. Reads local files only, block by block.
// The copies found still held go to `unplaced`, for the caller to remove once the notes are gone.
std::vector<LeftDownload> JudgeLeftDownloads(const Cartella& cartella,
                                             const std::vector<WebItem>& items,
                                             std::vector<QString>& unplaced);

}  // namespace corvane::folders
