/*
 * Holds the web listing of the current run, so that later steps can name the version of a web file
 * they decided on, and checks local files against the rows of the local scan. A listing enters
 * through RememberScannedWebFiles; the first ScannedWebVersion after it builds a hash by name, and
 * VersionToReplace adds the answer for names not listed. One static object carries this state, so
 * the listing has to be stored before versions are asked for. The local checks keep no state: they
 * read the dir table and the disk when called.
 */
#include "corvane/folders/changed_since_scan.h"

#include <QHash>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

// The listing is kept as the scan read it; the look-up by name is built only when the run
// acts on a web file, so a run with nothing to do pays for no index.
struct ScannedWebFiles {
    std::vector<WebItem> items;
    QHash<QString, WebFileVersion> byName;
    bool indexed = false;
    bool listed = false;  // the run scanned the web
};

ScannedWebFiles& scanned() {
    static ScannedWebFiles files;
    return files;
}

}  // namespace

void RememberScannedWebFiles(const std::vector<WebItem>& items) {
    ScannedWebFiles& files = scanned();
    files.items = items;
    files.byName.clear();
    // The index still describes the listing before; lowering the flag makes the next look-up build
    // it from the new items.
    files.indexed = false;
    files.listed = true;
}

void ForgetScannedWebFiles() {
    RememberScannedWebFiles({});
    // Lowered after the call, which has just raised it. Left raised, the empty listing would count
    // as a scan that found nothing, and VersionToReplace would answer Absent for every name.
    scanned().listed = false;
}

std::optional<WebFileVersion> ScannedWebVersion(const QString& fname) {
    ScannedWebFiles& files = scanned();
    if (!files.indexed) {
        files.byName.reserve(static_cast<qsizetype>(files.items.size()));
        for (const WebItem& item : files.items) {
            // Folders and unreadable items stay out of the index, so their names are answered like
            // names not listed.
            if (item.dtype == 0 && !item.unreadable) {
                files.byName.insert(item.fname, WebFileVersion{item.lastModif, item.size});
            }
        }
        files.indexed = true;
    }
    const auto found = files.byName.constFind(fname);
    if (found == files.byName.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<WebFileVersion> VersionToReplace(const QString& fname) {
    const std::optional<WebFileVersion> seen = ScannedWebVersion(fname);
    if (seen || !scanned().listed) {
        return seen;
    }
    return WebFileVersion::Absent();
}

bool LocalItemAsRecorded(const QFileInfo& info, qint64 lastModif, int dtype, const QVariant& nanos,
                         const QVariant& size) {
    return dtype != 0 || (info.isFile() && IsRecordedStamp(LocalStampOf(info), lastModif,
                                                           NumberOf(nanos), NumberOf(size)));
}

bool LocalFileAsScanned(const QString& dirTable, const QString& localName,
                        const QString& localPath) {
    // By the table's key, which ignores letter case, then exactly.
    const auto rows =
        selectLocal(QStringLiteral("select last_modif, status, fmodif_ns, fsize from ") + dirTable +
                        QStringLiteral(" where fname = ? and fname = ? COLLATE "
                                       "BINARY and dtype = 0"),
                    {localName, localName});
    const QFileInfo info(localPath);
    if (rows.isEmpty() || rows.first().at(1).toString() == QLatin1String("D")) {
        // QFileInfo::exists follows links and is false for a dangling one, so isSymLink is asked
        // as well: such a link still occupies the name.
        return !info.exists() && !info.isSymLink();
    }
    const QVariantList& row = rows.first();
    return LocalItemAsRecorded(info, row.at(0).toLongLong(), 0, row.at(2), row.at(3));
}

void LogLeftAsChangedDuringRun(const QString& fname, bool onWeb) {
    WriteLog(onWeb ? DirSyncText("strcambiatoweb",
                                 QStringLiteral("Modificato sul WEB durante questa "
                                                "sincronizzazione, lasciato alla prossima: %1"))
                         .arg(fname)
                   : DirSyncText("strcambiatolocale",
                                 QStringLiteral("Modificato in locale durante questa "
                                                "sincronizzazione, lasciato alla prossima: %1"))
                         .arg(fname));
}

}  // namespace corvane::folders
