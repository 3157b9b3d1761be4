#include "corvane/folders/split_web_renames.h"

#include <cstdio>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

QString fileNameOf(const QString& webName) {
    return webName.mid(webName.lastIndexOf(QLatin1Char('/')) + 1);
}

// `to` (web form) bears the name of `from` in another folder.
bool sameNameElsewhere(const QString& from, const QString& to) {
    return fileNameOf(to) == fileNameOf(from) && ParentOf(to) != ParentOf(from);
}

// The row values of a local file edited here: its time, finer time and size as scanned.
struct ScannedEdit {
    QVariant lastModif;
    QVariant modifNs;
    QVariant size;
};

// The noted copy `to` of the web file `fname`, deleted on the web, holds `fname`'s last
// synchronised bytes `digest` of `size`, unchanged on the web since it arrived, and no other
// note names it.
bool copyHoldsTheBytes(const QString& webTable, const QString& fname, const QString& to,
                       qint64 size, const QString& digest) {
    const auto naming = selectLocal(QStringLiteral("select count(*) from ") + webTable +
                                        QStringLiteral(" where fnew_copy = ? COLLATE BINARY"),
                                    {to});
    if (naming.isEmpty() || naming.first().at(0).toInt() != 1 || !sameNameElsewhere(fname, to)) {
        return false;
    }
    const auto copy = selectLocal(
        QStringLiteral("select last_modif, fsize, fhash from ") + webTable +
            QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0 and "
                           "status = 'S'"),
        {to, to});
    return !copy.isEmpty() && !copy.first().at(1).isNull() &&
           copy.first().at(1).toLongLong() == size &&
           DigestOf(copy.first().at(2), copy.first().at(0).toLongLong()) == digest;
}

// The edit of `from` (local form) here as the local scan saw it, else nothing.
std::optional<ScannedEdit> scannedEdit(const Cartella& cartella, const QString& from) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const auto edit = selectLocal(
        QStringLiteral("select last_modif, fmodif_ns, fsize from ") + dirTable +
            QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0 and "
                           "status = 'U'"),
        {from, from});
    if (edit.isEmpty() ||
        !LocalFileAsScanned(dirTable, from, LocalPathOf(cartella.Path, ToWebName(from)))) {
        return std::nullopt;
    }
    return ScannedEdit{edit.first().at(0), edit.first().at(1), edit.first().at(2)};
}

// The edit of `from` here, and the copy `to` unchanged here since it arrived (local forms),
// both as the local scan saw them, the copy holding `digest`: the edit, else nothing.
std::optional<ScannedEdit> editBesideCopy(const Cartella& cartella, const QString& from,
                                          const QString& to, const QString& digest) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const bool copyKept =
        !selectLocal(QStringLiteral("select 1 from ") + dirTable +
                         QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype "
                                        "= 0 and status = 'S'"),
                     {to, to})
             .isEmpty();
    const QString toPath = LocalPathOf(cartella.Path, ToWebName(to));
    if (!copyKept || !LocalFileAsScanned(dirTable, to, toPath) || FileDigest(toPath) != digest) {
        return std::nullopt;
    }
    return scannedEdit(cartella, from);
}

// The files new in this run's web scan that bear the name of the web file `fname` in another
// folder, of `size` bytes (web forms).
QStringList newCopiesOf(const QString& cartella, const QString& fname, const QVariant& size) {
    QStringList copies;
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select d.fname from Dync_%1 d join web_%1 w on w.fname = d.fname and "
                            "w.dtype = 0 where d.dove = 'W' and d.status = 'I' and d.dtype = 0 "
                            "and w.fsize = ?")
                 .arg(cartella),
             {size})) {
        if (sameNameElsewhere(fname, row.at(0).toString())) {
            copies.append(row.at(0).toString());
        }
    }
    return copies;
}

// The edited local file of `fname` takes the place of `to` (web forms), the noted copy that
// arrived in the refused run, where that copy is certainly the file's new name (above).
bool followIntoReceivedCopy(const Cartella& cartella, const QString& fname, const QString& to,
                            qint64 size, const QString& digest) {
    const QString webTable = QStringLiteral("web_") + cartella.Name;
    if (!copyHoldsTheBytes(webTable, fname, to, size, digest)) {
        return false;
    }
    const QString from = ToLocalName(fname);
    const QString toLocal = ToLocalName(to);
    const std::optional<ScannedEdit> edit = editBesideCopy(cartella, from, toLocal, digest);
    // The edited file takes the copy's place at once: the copy holds bytes the web holds too.
    if (!edit || std::rename(QFile::encodeName(LocalPathOf(cartella.Path, fname)).constData(),
                             QFile::encodeName(LocalPathOf(cartella.Path, to)).constData()) != 0) {
        return false;
    }
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString exactly = QStringLiteral(
        " where fname = ? and fname = ? COLLATE BINARY and "
        "dtype = 0");
    execLocal(QStringLiteral("delete from ") + dirTable + exactly, {from, from});
    execLocal(QStringLiteral("update ") + dirTable +
                  QStringLiteral(" set last_modif = ?, fmodif_ns = ?, fsize = ?, status = 'U'") +
                  exactly,
              {edit->lastModif, edit->modifNs, edit->size, toLocal, toLocal});
    return true;
}

// Whether the web file `fname` (web form) holds the bytes `digest` of `size`, read from the site.
bool webFileHolds(const Cartella& cartella, const QString& fname, qint64 size,
                  const QString& digest) {
    QString error;
    try {
        const std::optional<QString> web =
            WebFileDigest(WebPathOf(cartella.WEBFolder, fname), size, error);
        return web && *web == digest;
    } catch (const CorvaneError&) {
        return false;
    }
}

// The edited local file of `fname` takes the name `to` (web forms), a file new in this run's web
// scan that holds `fname`'s last synchronised bytes `digest` and is not here yet: the web's row
// of it is recorded as synchronised with those bytes, and it no longer comes down.
bool followIntoNewCopy(const Cartella& cartella, const QString& fname, const QString& to,
                       const QString& digest) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString from = ToLocalName(fname);
    const QString toPath = LocalPathOf(cartella.Path, to);
    const QFileInfo atNewName(toPath);
    if (atNewName.exists() || atNewName.isSymLink() ||
        !selectLocal(
             QStringLiteral("select 1 from ") + dirTable + QStringLiteral(" where fname = ?"),
             {ToLocalName(to)})
             .isEmpty() ||
        !scannedEdit(cartella, from)) {
        return false;
    }
    const QString parent = atNewName.path();
    if ((!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) ||
        std::rename(QFile::encodeName(LocalPathOf(cartella.Path, fname)).constData(),
                    QFile::encodeName(toPath).constData()) != 0) {
        return false;
    }
    const QString exactly = QStringLiteral(
        " where fname = ? and fname = ? COLLATE BINARY and "
        "dtype = 0");
    execLocal(QStringLiteral("update ") + dirTable + QStringLiteral(" set fname = ?") + exactly,
              {ToLocalName(to), from, from});
    const QString webTable = QStringLiteral("web_") + cartella.Name;
    execLocal(QStringLiteral("update ") + webTable + QStringLiteral(" set status = 'S'") + exactly,
              {to, to});
    RecordSyncedDigest(webTable, to, digest);
    execLocal(QStringLiteral("delete from Dync_") + cartella.Name + exactly +
                  QStringLiteral(" and dove = 'W'"),
              {to, to});
    return true;
}

}  // namespace

void NoteNewCopyOfRefusedUpload(const QString& cartella, const QString& fname) {
    const QString webTable = QStringLiteral("web_") + cartella;
    const auto own = selectLocal(QStringLiteral("select fsize from ") + webTable +
                                     QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY "
                                                    "and dtype = 0 and fsize is not null and "
                                                    "fhash is not null"),
                                 {fname, fname});
    if (own.isEmpty()) {
        return;
    }
    const QStringList copies = newCopiesOf(cartella, fname, own.first().at(0));
    // Several of its name and size: copies of one template, of which the one at the same place
    // below the renamed folder is the file.
    const std::optional<qsizetype> chosen = CopyAtTheSamePlace(fname, copies);
    execLocal(
        QStringLiteral("update ") + webTable +
            QStringLiteral(
                " set fnew_copy = ? where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
        {chosen ? QVariant(copies.at(*chosen)) : QVariant(QMetaType::fromType<QString>()), fname,
         fname});
}

bool FollowRenameReceivedBeforeTheRefusal(const Cartella& cartella, const QString& fname,
                                          const QString& digest) {
    const QString webTable = QStringLiteral("web_") + cartella.Name;
    const auto gone = selectLocal(
        QStringLiteral("select fnew_copy, fsize from ") + webTable +
            QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0 and status "
                           "= 'D' and fsize > 0 and fnew_copy is not null"),
        {fname, fname});
    if (digest.isEmpty() || gone.isEmpty()) {
        return false;
    }
    const QString noted = gone.first().at(0).toString();
    const qint64 size = gone.first().at(1).toLongLong();
    // The refused run's scan listed what the other run had sent by then, which may not yet have
    // been the copy at the file's own place: the copies new in this scan that hold its bytes are
    // weighed with the noted one.
    QStringList copies{noted};
    for (const QString& copy : newCopiesOf(cartella.Name, fname, size)) {
        if (copy != noted && webFileHolds(cartella, copy, size, digest)) {
            copies.append(copy);
        }
    }
    const std::optional<qsizetype> chosen = CopyAtTheSamePlace(fname, copies);
    if (!chosen) {
        return false;
    }
    const QString to = copies.at(*chosen);
    if (*chosen == 0 ? !followIntoReceivedCopy(cartella, fname, to, size, digest)
                     : !followIntoNewCopy(cartella, fname, to, digest)) {
        return false;
    }
    // The folder of the new name changed its time by the rename alone.
    folder_kernel::recordFolderTime(QStringLiteral("dir_") + cartella.Name, cartella.Path,
                                    ParentOf(to));
    const QString dyncTable = QStringLiteral("Dync_") + cartella.Name;
    const QString exactly = QStringLiteral(
        " where fname = ? and fname = ? COLLATE BINARY and "
        "dtype = 0");
    execLocal(QStringLiteral("delete from ") + webTable + exactly, {fname, fname});
    execLocal(QStringLiteral("delete from ") + dyncTable + exactly, {fname, fname});
    execLocal(QStringLiteral("insert or ignore into ") + dyncTable +
                  QStringLiteral(" (fname, dtype, status, dove) values (?, 0, 'U', 'L')"),
              {to});
    WriteLog(DirSyncText("strmossoweb",
                         QStringLiteral("Spostato sul WEB: %1 → %2; la modifica locale lo segue."))
                 .arg(fname, to));
    ++mlngWebMovesFollowed;
    return true;
}

void ForgetNewCopiesOfRefusedUploads(const QString& cartella) {
    // Found through an index of the noted rows alone: a run with local changes pays for the
    // notes, not for the folder's every row.
    execLocal(QStringLiteral("create index if not exists [web_%1_nuove_copie] on web_%1 "
                             "(fnew_copy) where fnew_copy is not null")
                  .arg(cartella));
    execLocal(QStringLiteral("update web_") + cartella +
              QStringLiteral(" set fnew_copy = null where fnew_copy is not null"));
}

}  // namespace corvane::folders
