#include "corvane/folders/moved_edits.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/clash_asides.h"
#include "corvane/folders/crossed_renames.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/followed_renames.h"
#include "corvane/folders/given_way_notes.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/split_web_renames.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/log.h"
#include "corvane/web/web_file_version.h"

namespace corvane::folders {

namespace {

// The hash a row's `fhash` note holds, whatever time it was noted at: the bytes last
// synchronised. A web scan that finds a file changed moves the row's time, not the note.
QString notedDigest(const QVariant& note) {
    const QString text = note.toString();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : text.mid(colon + 1);
}

// The files new or changed here, by content hash; read once a run, and only where a local
// deletion meets a web edit.
class LocalHolders {
  public:
    explicit LocalHolders(const Cartella& cartella) : cartella_(cartella) {}

    // The local files (local form) holding `digest`; `newOnly`: those new here alone.
    QStringList holding(const QString& digest, bool newOnly) {
        read();
        return newOnly ? newFiles_.value(digest) : changedFiles_.value(digest);
    }

    bool anyNew() {
        read();
        return newCount_ > 0;
    }

    // The local files new here of `size` bytes, each with its hash.
    QList<std::pair<QString, QString>> newOfSize(qint64 size) {
        read();
        return newBySize_.value(size);
    }

  private:
    void read() {
        if (read_) {
            return;
        }
        read_ = true;
        for (const QVariantList& row :
             selectLocal(QStringLiteral("select fname, status from dir_") + cartella_.Name +
                         QStringLiteral(" where dtype = 0 and status in ('I', 'U')"))) {
            const QString local = row.at(0).toString();
            const QString digest = FileDigest(LocalPathOf(cartella_.Path, local));
            const bool isNew = row.at(1).toString() == QLatin1String("I");
            newCount_ += isNew ? 1 : 0;
            if (digest.isEmpty()) {
                continue;
            }
            changedFiles_[digest].append(local);
            if (isNew) {
                newFiles_[digest].append(local);
                newBySize_[QFileInfo(LocalPathOf(cartella_.Path, local)).size()].append(
                    {local, digest});
            }
        }
    }

    const Cartella& cartella_;
    bool read_ = false;
    int newCount_ = 0;
    QHash<QString, QStringList> newFiles_;
    QHash<QString, QStringList> changedFiles_;
    QHash<qint64, QList<std::pair<QString, QString>>> newBySize_;
};

// How many web files other than `fname` may hold `digest`, of `size` bytes: those noting it as
// their bytes last synchronised, and those of that size (or none known) noting nothing.
int otherWebHolders(const QString& webTable, const QString& fname, const QString& digest,
                    qint64 size) {
    int holders = 0;
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fhash, fsize from ") + webTable +
                         QStringLiteral(" where dtype = 0 and fname <> ? COLLATE BINARY"),
                     {fname})) {
        if (row.at(0).isNull() ? row.at(1).isNull() || row.at(1).toLongLong() == size
                               : notedDigest(row.at(0)) == digest) {
            ++holders;
        }
    }
    return holders;
}

// The time the web row of the file `fname` records, as the web scan listed it; 0 when none.
qint64 recordedWebTime(const Cartella& cartella, const QString& fname) {
    const auto rows = selectLocal(QStringLiteral("select last_modif from web_") + cartella.Name +
                                      QStringLiteral(" where fname = ? and fname = ? COLLATE "
                                                     "BINARY and dtype = 0"),
                                  {fname, fname});
    return rows.isEmpty() ? 0 : rows.first().at(0).toLongLong();
}

// The digest of no bytes at all: an empty file.
QString emptyDigest() {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex());
}

void dropDeletion(const QString& dyncTable, const QString& fname, const QString& deleter) {
    execLocal(
        QStringLiteral("delete from ") + dyncTable +
            QStringLiteral(
                " where fname = ? and fname = ? COLLATE BINARY and dtype = 0 and dove = ? and "
                "status = 'D'"),
        {fname, fname, deleter});
}

// The deleting side holds a folder under the file's name now: the file was replaced.
bool replacedByFolder(const Cartella& cartella, const QString& fname, const QString& deleter) {
    const bool local = deleter == QLatin1String("L");
    return !selectLocal(QStringLiteral("select 1 from ") +
                            (local ? QStringLiteral("dir_") : QStringLiteral("web_")) +
                            cartella.Name +
                            QStringLiteral(" where fname = ? and dtype = 1 and status <> 'D'"),
                        {local ? ToLocalName(fname) : fname})
                .isEmpty();
}

// Thrown where the web's file a rename here was to follow changed again since the run's scan:
// the old name and the renamed file are left to the next run, which follows the new version.
struct LeftForNextRun {};

// Leaves the web's edit of `fname`, the deletion of that name here and the renamed file
// `renamed` (local form) out of this run, named in the log.
[[noreturn]] void leaveFollowForNextRun(const Cartella& cartella, const QString& fname,
                                        const QString& renamed) {
    LogLeftAsChangedDuringRun(fname, true);
    execLocal(QStringLiteral("delete from Dync_") + cartella.Name +
                  QStringLiteral(" where dtype = 0 and ((fname = ? and fname = ? COLLATE BINARY) "
                                 "or (fname = ? and fname = ? COLLATE BINARY and dove = 'L'))"),
              {fname, fname, ToWebName(renamed), ToWebName(renamed)});
    throw LeftForNextRun();
}

// Writes the web's copy of `fname` into the local file `renamed` (local form), renamed here,
// while that file still holds the bytes `digest` with the time `scanned` the local scan gave
// it; the copy is noted before it takes the file's place (followed_renames.h). Every block is
// asked of the version this run's web scan listed: where the web changed it since, nothing is
// written and LeftForNextRun is thrown. False, with nothing changed, where it cannot.
bool writeWebCopyInto(const Cartella& cartella, const QString& fname, const QString& renamed,
                      const QString& digest, qint64 scanned, LocalBatch& batch) {
    HeldDownload held;
    held.fname = fname;
    held.localName = renamed;
    held.localPath = LocalPathOf(cartella.Path, renamed);
    held.webModif = recordedWebTime(cartella, fname);
    QString error;
    try {
        if (!FetchHeldDownload(held, WebPathOf(cartella.WEBFolder, fname), error,
                               ScannedWebVersion(fname))) {
            WriteLog(error);
            return false;
        }
        // Written since the local scan: the user's, not the renamed file's.
        if (ModifiedLocalSeconds(QFileInfo(held.localPath)) != scanned ||
            FileDigest(held.localPath) != digest) {
            return false;
        }
        NoteFollowedRename(cartella.Name, held, batch);
        held.copy->noted();
        if (!held.copy->place(error)) {
            ClearDownloadIntent(cartella.Name, fname);
            WriteLog(error);
            return false;
        }
    } catch (const WebFileChanged&) {
        leaveFollowForNextRun(cartella, fname, renamed);
    } catch (const CorvaneError&) {
        WriteLog(error);
        return false;
    }
    const LocalStamp& placed = held.copy->placedStamp();
    execLocal(
        QStringLiteral("update dir_") + cartella.Name +
            QStringLiteral(" set last_modif = ?, fmodif_ns = ?, fsize = ? where fname = ? "
                           "and fname = ? COLLATE BINARY and dtype = 0"),
        {placed.seconds, NumberOrNull(placed.nanos), NumberOrNull(placed.size), renamed, renamed});
    WriteLog(DirSyncText("strrinominatoqui",
                         QStringLiteral("Rinominato qui: %1 → %2; la modifica del WEB lo segue."))
                 .arg(fname, ToWebName(renamed)));
    return true;
}

// The web file `fname`, which the web changed, renamed here to `renamed` (local form), whose
// content is still the bytes `digest` last synchronised: the web's copy takes its place, and
// goes up under the new name. False, with nothing changed, where it cannot.
bool followLocalRename(const Cartella& cartella, const QString& fname, const QString& renamed,
                       const QString& digest, LocalBatch& batch) {
    const auto row = selectLocal(QStringLiteral("select last_modif from dir_") + cartella.Name +
                                     QStringLiteral(" where fname = ? and fname = ? COLLATE "
                                                    "BINARY and dtype = 0 and status = 'I'"),
                                 {renamed, renamed});
    return !row.isEmpty() && writeWebCopyInto(cartella, fname, renamed, digest,
                                              row.first().at(0).toLongLong(), batch);
}

// The local file `renamed` (local form), synchronised before, holds the web's copy written into
// it now: it goes up again.
void sendAgain(const Cartella& cartella, const QString& renamed) {
    execLocal(QStringLiteral("update dir_") + cartella.Name +
                  QStringLiteral(" set status = 'U' where fname = ? and fname = ? COLLATE BINARY "
                                 "and dtype = 0"),
              {renamed, renamed});
    execLocal(QStringLiteral("insert or ignore into Dync_") + cartella.Name +
                  QStringLiteral(" (fname, dtype, status, dove) values (?, 0, 'U', 'L')"),
              {ToWebName(renamed)});
}

// An earlier run followed the web's edit of `fname` into the file renamed here and was stopped
// before the old web name went; the renamed file still holds that run's copy, no edit of this
// side's. The web's copy since, where the web changed it again, takes its place the same way;
// either way the renamed file goes up under its new name. False where it cannot.
bool followAgain(const Cartella& cartella, const FollowedRename& own, LocalBatch& batch) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const auto row = selectLocal(
        QStringLiteral("select last_modif, status from ") + dirTable +
            QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
        {own.renamed, own.renamed});
    if (row.isEmpty()) {
        return false;
    }
    if (recordedWebTime(cartella, own.fname) == own.webModif) {
        return true;  // the web still holds the copy the renamed file has
    }
    if (!writeWebCopyInto(cartella, own.fname, own.renamed, own.hash,
                          row.first().at(0).toLongLong(), batch)) {
        return false;
    }
    if (row.first().at(1).toString() == QLatin1String("S")) {
        // Sent already with the earlier copy: it goes up again with this one.
        sendAgain(cartella, own.renamed);
    }
    return true;
}

// How many copies sent under other names the follow of a crossed rename weighs at most: more
// holding one content are a template's, which the edit stays beside under the old name.
constexpr qsizetype kMostSentCopiesWeighed = 16;

// The web file `fname`, which this side deleted with its whole folder and the web changed, whose
// bytes last synchronised `digest` went up in another folder under the same file name, which
// both sides still hold unchanged with the time the deleted file had here, and no other recorded
// or changed file holds them: its folder renamed here, the rename reached the web while another
// installation's edit reached the old name (two runs crossing). The web's edit follows the file
// as it would have, had it come first: its copy is written into the renamed file, which goes up
// again, and the old name goes. Where copies of one template went up so, the one at the same
// place below the renamed folder is the file (CopyAtTheSamePlace). A copy no place tells apart,
// or a file renamed or moved out of a folder that stays, is never taken for it: the edit then
// stays under the old name, as before.
// False, with nothing changed, where it cannot.
bool followIntoSentRename(const Cartella& cartella, const QString& fname, const QString& digest,
                          LocalHolders& local, LocalBatch& batch) {
    const QString folder = ParentOf(fname);
    if (digest.isEmpty() || digest == emptyDigest() || folder.isEmpty() ||
        QFileInfo::exists(LocalPathOf(cartella.Path, folder)) ||
        !local.holding(digest, false).isEmpty()) {
        return false;
    }
    const auto sent = selectLocal(
        QStringLiteral("select d.fname, d.last_modif, w.fsize from web_%1 w join dir_%1 d on "
                       "d.fname = replace(w.fname, '/', '\\') and d.dtype = 0 and d.status = "
                       "'S' where w.dtype = 0 and w.status = 'S' and w.fname <> ? COLLATE BINARY "
                       "and w.fhash like ? and d.last_modif = (select g.last_modif from dir_%1 g "
                       "where g.fname = ? and g.dtype = 0 and g.status = 'D') limit ?")
            .arg(cartella.Name),
        {fname, QStringLiteral("%:") + digest, ToLocalName(fname), kMostSentCopiesWeighed});
    QStringList copies;
    for (const QVariantList& row : sent) {
        copies.append(ToWebName(row.at(0).toString()));
    }
    const std::optional<qsizetype> chosen = CopyAtTheSamePlace(fname, copies);
    if (!chosen || sent.size() == kMostSentCopiesWeighed || sent.at(*chosen).at(2).isNull() ||
        otherWebHolders(QStringLiteral("web_") + cartella.Name, fname, digest,
                        sent.at(*chosen).at(2).toLongLong()) != sent.size()) {
        return false;
    }
    const QString renamed = sent.at(*chosen).at(0).toString();
    if (!writeWebCopyInto(cartella, fname, renamed, digest, sent.at(*chosen).at(1).toLongLong(),
                          batch)) {
        return false;
    }
    sendAgain(cartella, renamed);
    return true;
}

// Whether a web file other than `fname` that the local side holds unchanged notes `digest` as its
// bytes last synchronised: the content went up under another name, by a move here whose upload
// an earlier run carried out before the web's edit of the old name could meet it.
bool sentUnderOtherName(const Cartella& cartella, const QString& fname, const QString& digest) {
    return !selectLocal(QStringLiteral("select 1 from web_%1 w join dir_%1 d on d.fname = "
                                       "replace(w.fname, '/', '\\') and d.dtype = 0 and "
                                       "d.status = 'S' where w.dtype = 0 and w.status = 'S' and "
                                       "w.fname <> ? COLLATE BINARY and w.fhash like ? limit 1")
                            .arg(cartella.Name),
                        {fname, QStringLiteral("%:") + digest})
                .isEmpty();
}

// A run stopped after it wrote the web's copy of `fname` into the file renamed here left it new
// here with the web's bytes: the one new local file of the web file's size holding them.
bool alreadyFollowed(const Cartella& cartella, const QString& fname, qint64 size,
                     const QList<std::pair<QString, QString>>& sameSize) {
    if (sameSize.isEmpty()) {
        return false;
    }
    QString error;
    try {
        const std::optional<QString> web =
            WebFileDigest(WebPathOf(cartella.WEBFolder, fname), size, error);
        return web && std::count_if(sameSize.begin(), sameSize.end(),
                                    [&](const auto& file) { return file.second == *web; }) == 1;
    } catch (const CorvaneError&) {
        return false;
    }
}

}  // namespace

QString KeptUnderOldNameLine(bool contentUnknown) {
    return contentUnknown
               ? DirSyncText("strtenutaforse",
                             QStringLiteral("Modifica tenuta sotto il vecchio nome: %1 (cancellato "
                                            "sul lato %2, o forse spostato o rinominato: non si "
                                            "può dire)."))
               : DirSyncText("strtenuta", QStringLiteral("Modifica tenuta sotto il vecchio nome: "
                                                         "%1 (spostato o rinominato sul lato %2, "
                                                         "non cancellato)."));
}

void KeepEditsAcrossMoves(const Cartella& cartella, LocalBatch& batch) {
    const QString dyncTable = QStringLiteral("Dync_") + cartella.Name;
    const QString webTable = QStringLiteral("web_") + cartella.Name;
    const auto deletions = selectLocal(
        QStringLiteral("select d.fname, d.dove from %1 d where d.dtype = 0 and d.status = 'D' and "
                       "exists (select 1 from %1 e where e.fname = d.fname and e.dtype = 0 and "
                       "e.dove <> d.dove and e.status in ('I', 'U'))")
            .arg(dyncTable));
    if (deletions.isEmpty()) {
        return;
    }
    LocalHolders local(cartella);
    const QString keptLine = KeptUnderOldNameLine(false);
    const QString perhapsLine = KeptUnderOldNameLine(true);
    // The web edits kept here, other installations' (given_way_notes.h).
    std::vector<GivenWayVersion> keptWebEdits;
    QStringList followedOutOf;  // old names whose web edit followed a rename here
    for (const QVariantList& deletion : deletions) {
        const QString fname = deletion.at(0).toString();
        const QString deleter = deletion.at(1).toString();
        if (replacedByFolder(cartella, fname, deleter)) {
            // The clash of the file and the folder keeps both contents.
            dropDeletion(dyncTable, fname, deleter);
            continue;
        }
        const auto recorded =
            selectLocal(QStringLiteral("select fsize, fhash, last_modif from ") + webTable +
                            QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and "
                                           "dtype = 0"),
                        {fname, fname});
        // The web file's size as its row holds it: the listed one for a file the web changed,
        // the one last recorded for a file gone from the web; null when unknown.
        const QVariant size =
            recorded.isEmpty() ? QVariant(QMetaType::fromType<qint64>()) : recorded.first().at(0);
        const QString digest = recorded.isEmpty() ? QString() : notedDigest(recorded.first().at(1));
        bool mayBeMoved = false;
        const auto dropWebEdit = [&] {
            execLocal(QStringLiteral("delete from ") + dyncTable +
                          QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype "
                                         "= 0 and dove = 'W'"),
                      {fname, fname});
        };
        if (deleter == QLatin1String("L")) {
            // Where the web changed the file again, the pair waits for the next run.
            try {
                if (const auto own = OwnCopyOfFollowedRename(cartella, fname);
                    own && followAgain(cartella, *own, batch)) {
                    dropWebEdit();
                    followedOutOf.append(fname);
                    continue;
                }
                const QStringList renamed =
                    digest.isEmpty() ? QStringList() : local.holding(digest, true);
                const qint64 renamedSize =
                    renamed.size() == 1
                        ? QFileInfo(LocalPathOf(cartella.Path, renamed.first())).size()
                        : 0;
                const bool certain =
                    renamedSize > 0 && local.holding(digest, false).size() == 1 &&
                    selectLocal(QStringLiteral("select 1 from ") + webTable +
                                    QStringLiteral(" where fname = ? and dtype = 0"),
                                {ToWebName(renamed.first())})
                        .isEmpty() &&
                    otherWebHolders(webTable, fname, digest, renamedSize) == 0;
                if (certain && followLocalRename(cartella, fname, renamed.first(), digest, batch)) {
                    dropWebEdit();
                    continue;
                }
                if (!size.isNull() && alreadyFollowed(cartella, fname, size.toLongLong(),
                                                      local.newOfSize(size.toLongLong()))) {
                    dropWebEdit();
                    continue;
                }
                if (followIntoSentRename(cartella, fname, digest, local, batch)) {
                    dropWebEdit();
                    followedOutOf.append(fname);
                    continue;
                }
                mayBeMoved = digest.isEmpty() ? local.anyNew()
                                              : !local.holding(digest, false).isEmpty() ||
                                                    sentUnderOtherName(cartella, fname, digest);
            } catch (const LeftForNextRun&) {
                continue;
            }
        } else if (FollowRenameReceivedBeforeTheRefusal(cartella, fname, digest)) {
            continue;
        } else {
            // The web's files new or changed in this run that may hold the file's content.
            mayBeMoved =
                !selectLocal(QStringLiteral("select 1 from ") + webTable +
                                 QStringLiteral(" where dtype = 0 and status in ('I', 'U') and "
                                                "(fsize is null or ? is null or fsize = ?) limit "
                                                "1"),
                             {size, size})
                     .isEmpty();
        }
        if (mayBeMoved) {
            dropDeletion(dyncTable, fname, deleter);
            // Bytes unknown or none at all tell nothing of where the file went: it may as well
            // have been deleted, and the line does not say it was not.
            const bool contentUnknown = deleter == QLatin1String("L")
                                            ? digest.isEmpty() || digest == emptyDigest()
                                            : size.isNull() || size.toLongLong() == 0;
            WriteLog((contentUnknown ? perhapsLine : keptLine).arg(fname, deleter));
            ++mlngEditsKeptFromMoves;
            if (deleter == QLatin1String("L") && !size.isNull()) {
                keptWebEdits.push_back(
                    {{fname, recorded.first().at(2).toLongLong(), size.toLongLong()},
                     contentUnknown ? GivenWay::KeptPerhapsDeleted : GivenWay::KeptUnderOldName});
            }
        }
    }
    NoteGivenWayVersions(cartella.WEBFolder, keptWebEdits);
    DeleteFoldersLeftByCrossedRenames(cartella, followedOutOf);
}

void KeepBothWhereSyncedBytesUnknown(const Cartella& cartella, bool localWins) {
    const QString dyncTable = QStringLiteral("Dync_") + cartella.Name;
    const auto unknown = selectLocal(
        QStringLiteral("select l.fname from %1 l join %1 w on w.fname = l.fname and w.dtype = 0 "
                       "and w.dove = 'W' and w.status = 'U' join web_%2 r on r.fname = l.fname "
                       "and r.dtype = 0 where l.dove = 'L' and l.dtype = 0 and l.status = 'U' and "
                       "r.fhash is null")
            .arg(dyncTable, cartella.Name));
    for (const QVariantList& row : unknown) {
        const QString fname = row.at(0).toString();
        QString error;
        AsideOutcome outcome = AsideOutcome::Failed;
        try {
            outcome = MoveClashLoserAside(cartella, fname, 0, localWins, error);
        } catch (const CorvaneError&) {
            outcome = AsideOutcome::Failed;
        }
        if (outcome == AsideOutcome::Nothing) {
            continue;
        }
        // Neither copy is touched where it failed: the next run meets them again.
        LogFailedAside(outcome, error);
        // Moved aside, only the winner's change is left under the name; failed, neither.
        execLocal(
            QStringLiteral("delete from ") + dyncTable +
                QStringLiteral(
                    " where fname = ? and fname = ? COLLATE BINARY and dtype = 0 and (dove = ? "
                    "or ?)"),
            {fname, fname, localWins ? QStringLiteral("W") : QStringLiteral("L"),
             LeftAsItWas(outcome) ? 1 : 0});
        if (outcome == AsideOutcome::Moved && !localWins) {
            execLocal(
                QStringLiteral("delete from dir_") + cartella.Name +
                    QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
                {ToLocalName(fname), ToLocalName(fname)});
        }
    }
}

}  // namespace corvane::folders
