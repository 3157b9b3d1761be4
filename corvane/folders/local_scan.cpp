#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/scan_end.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"
#include "platform/codec/cp1252.h"

using namespace corvane::folders;

namespace {

struct ListedItem {
    QString fname;  // local form ("\" between levels)
    qint64 lastModif = 0;
    int dtype = 0;
};

struct StoredItem {
    QString fname;
    qint64 lastModif = 0;
    int dtype = 0;
};

QString itemKey(const QString& name, int dtype) {
    return name.toLower() + QLatin1Char('|') + QString::number(dtype);
}

// The walk's listing: items in walk order, looked up by name and type without regard to
// letter case.
struct Listing {
    std::vector<ListedItem> items;
    QHash<QString, int> byKey;
    QSet<QString> notedCopies;

    void add(ListedItem item) {
        byKey.insert(itemKey(item.fname, item.dtype), static_cast<int>(items.size()));
        items.push_back(std::move(item));
    }
};

// Walks `folder` depth-first, folders before their contents. Returns "" or the error text.
QString exploreFolder(Listing& listing, const QString& folder, const QString& prefix) {
    const QDir dir(folder);
    if (!dir.isReadable()) {
        return QStringLiteral("Permission denied: ") + folder;
    }
    // An item the site cannot take stays here: it is named in the log and counted.
    const auto keptLocal = [](const QString& why) -> std::optional<QString> {
        WriteLog(why);
        ++mlngNamesKeptLocal;
        return std::nullopt;
    };
    const auto entryName = [&](const QFileInfo& info) -> std::optional<QString> {
        const QString name = info.fileName();
        // "\" joins the levels of a stored name: a name holding one cannot be told apart.
        if (name.contains(QLatin1Char('\\'))) {
            return keptLocal(QStringLiteral("Esplorazione ") + info.filePath() +
                             QStringLiteral(" - skipped: the name contains \"\\\""));
        }
        // The site stores names in its code page (Windows-1252), where each character it
        // lacks becomes "?": "Ł.txt" and "Ś.txt" would both be "?.txt" there, and one would
        // overwrite the other. Such an item stays here and is named in the log.
        if (!platform::ansiHolds(name)) {
            return keptLocal(DirSyncText("strnomenontenuto",
                                         QStringLiteral("Esplorazione %1 - saltato: il nome "
                                                        "contiene caratteri che il WEB non può "
                                                        "contenere (codifica Windows-1252)."))
                                 .arg(info.filePath()));
        }
        const QString fname = prefix + name;
        if (listing.byKey.contains(itemKey(fname, info.isDir() ? 1 : 0))) {
            // Two names differing only in letter case are one item for the site
            return keptLocal(
                QStringLiteral("Esplorazione ") + info.filePath() +
                QStringLiteral(" - skipped: another item differs only in letter case"));
        }
        return fname;
    };
    const QFileInfoList folders = dir.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : folders) {
        if (prefix.isEmpty() && DirSync_IsExcluded(info.fileName(), mstrCartellaName)) {
            continue;
        }
        SetStatusBar(QStringLiteral("Esplorazione ") + info.filePath(), 4);
        const auto fname = entryName(info);
        if (!fname) {
            continue;
        }
        if (fname->size() > 255) {
            return QStringLiteral("Name too long: ") + *fname;
        }
        listing.add(ListedItem{*fname, ModifiedLocalSeconds(info), 1});
        const QString error = exploreFolder(listing, info.filePath(), *fname + QLatin1Char('\\'));
        if (!error.isEmpty()) {
            return error;
        }
    }
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : files) {
        if (IsHeldCopyName(info.fileName())) {
            // A web file's copy a stopped run left: one its notes name is the web scan's to
            // judge, any other was never placed and goes.
            if (!listing.notedCopies.contains(QDir::cleanPath(info.filePath()))) {
                QFile::remove(info.filePath());
            }
            continue;
        }
        SetStatusBar(QStringLiteral("Esplorazione ") + info.filePath(), 4);
        const auto fname = entryName(info);
        if (!fname) {
            continue;
        }
        if (fname->size() > 255) {
            return QStringLiteral("Name too long: ") + *fname;
        }
        listing.add(ListedItem{*fname, ModifiedLocalSeconds(info), 0});
    }
    return {};
}

}  // namespace

bool DirSync_IsExcluded(const QString& subFolder, const QString& cartellaName) {
    try {
        return !selectLocal(QStringLiteral("Select NomeSubFolder from Prg_ExcludeFolders where "
                                           "NomeCartella = ? and NomeSubFolder = ?"),
                            {cartellaName, subFolder})
                    .isEmpty();
    } catch (const CorvaneError&) {
        return false;
    }
}

bool DirSync_LocalToWEB(Cartella& cartella) {
    QString error;
    // Rows written before a failure stay written.
    std::optional<LocalTransaction> transaction;
    WriteLog(DirSyncText("strmsg4", QStringLiteral("Esplorazione di cartella locale")));
    try {
        if (!QFileInfo(cartella.Path).isDir()) {
            error =
                DirSyncText("strmsg5", QStringLiteral("Cartella non esiste - ")) + cartella.Path;
            throw CorvaneError();
        }
        Listing listing;
        listing.notedCopies = NotedHeldCopies(cartella);
        error = exploreFolder(listing, cartella.Path, QString());
        if (!error.isEmpty()) {
            throw CorvaneError();
        }
        const QString table = QStringLiteral("dir_") + cartella.Name;
        std::vector<StoredItem> stored;
        QHash<QString, int> storedByKey;
        for (const QVariantList& row :
             selectLocal(QStringLiteral("select fname, last_modif, dtype from ") + table)) {
            storedByKey.insert(itemKey(row.at(0).toString(), row.at(2).toInt()),
                               static_cast<int>(stored.size()));
            stored.push_back(
                StoredItem{row.at(0).toString(), row.at(1).toLongLong(), row.at(2).toInt()});
        }
        transaction.emplace();
        WriteLog(DirSyncText("strmsg6", QStringLiteral("Verifica aggiunte o modifiche record.")));
        // The texts are looked up once: each look-up is a query.
        const QString additions = DirSyncText("strmsg7", QStringLiteral("Avanzamento record: "));
        const int count = static_cast<int>(listing.items.size());
        for (int i = 0; i < count; ++i) {
            const ListedItem& item = listing.items[static_cast<size_t>(i)];
            const auto found = storedByKey.constFind(itemKey(item.fname, item.dtype));
            if (found == storedByKey.constEnd()) {
                execLocal(QStringLiteral("insert into ") + table +
                              QStringLiteral(" (fname, last_modif, dtype, status) values (?, ?, "
                                             "?, 'I')"),
                          {item.fname, item.lastModif, item.dtype});
            } else {
                StoredItem& old = stored[static_cast<size_t>(*found)];
                if (old.lastModif != item.lastModif) {
                    execLocal(QStringLiteral("update ") + table +
                                  QStringLiteral(" set last_modif = ?, status = 'U' where fname "
                                                 "= ? and dtype = ?"),
                              {item.lastModif, old.fname, old.dtype});
                    old.lastModif = item.lastModif;
                } else if (old.dtype == 0 && old.fname != item.fname) {
                    // A file renamed only in letter case: the web copy under the old name
                    // goes, and the file is uploaded again under the new one.
                    if (!Remote_Unlink(WebPathOf(cartella.WEBFolder, ToWebName(old.fname)),
                                       error)) {
                        throw CorvaneError();
                    }
                    execLocal(QStringLiteral("Delete from web_") + cartella.Name +
                                  QStringLiteral(" where fname = ? AND dtype = 0"),
                              {ToWebName(old.fname)});
                    execLocal(QStringLiteral("update ") + table +
                                  QStringLiteral(" set fname = ?, last_modif = ?, status = 'I' "
                                                 "where fname = ? and dtype = 0"),
                              {item.fname, item.lastModif, old.fname});
                    old.fname = item.fname;
                }
            }
            SetStatusBar(ProgressText(additions, i + 1, count), 1);
        }
        WriteLog(DirSyncText("strmsg8", QStringLiteral("Verifica eliminazioni record.")));
        const QString deletions = DirSyncText("strmsg7", QStringLiteral("Avanzamento record:"));
        const int storedCount = static_cast<int>(stored.size());
        for (int i = 0; i < storedCount; ++i) {
            const StoredItem& old = stored[static_cast<size_t>(i)];
            // Name and type: a file replaced by a folder of the same name is a deletion too.
            if (!listing.byKey.contains(itemKey(old.fname, old.dtype))) {
                execLocal(QStringLiteral("update ") + table +
                              QStringLiteral(" set status = 'D' where fname = ? and dtype = ?"),
                          {old.fname, old.dtype});
            }
            SetStatusBar(ProgressText(deletions, i + 1, storedCount), 1);
        }
        return endScan(*transaction, "strmsg9",
                       QStringLiteral("Cartella locale è stato esplorato corretto"));
    } catch (const CorvaneError& raised) {
        if (error.isEmpty() && !raised.description.isEmpty()) {
            error = scanErrorText(raised);
        }
    }
    return endFailedScan(transaction, error, "strmsg10",
                         QStringLiteral("L'esame di cartella locale è venuto a mancare"));
}
