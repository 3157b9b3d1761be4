#include "corvane/folders/names_in_other_case.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/clash_asides.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

// An item new here and one new on the web whose names differ in letter case alone.
struct Pair {
    QString local;
    QString web;
};

// The pairs of an item of kind `localKind` here and one of kind `webKind` on the web among the
// changes of `dyncTable`, parents before what they hold. Only a pair whose names differ in
// their last level: above it, the rows name one folder alike.
std::vector<Pair> newPairs(const QString& dyncTable, int localKind, int webKind) {
    QHash<QString, QString> local;
    QHash<QString, QString> web;
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fname, dove, dtype from ") + dyncTable +
                         QStringLiteral(" where status = 'I' and dtype in (?, ?)"),
                     {localKind, webKind})) {
        const QString fname = row.at(0).toString();
        const bool here = row.at(1).toString() == QLatin1String("L");
        if (row.at(2).toInt() == (here ? localKind : webKind)) {
            (here ? local : web).insert(fname.toLower(), fname);
        }
    }
    std::vector<Pair> pairs;
    for (auto it = local.constBegin(); it != local.constEnd(); ++it) {
        const auto other = web.constFind(it.key());
        if (other != web.constEnd() && *other != *it && ParentOf(*other) == ParentOf(*it)) {
            pairs.push_back(Pair{*it, *other});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.local.size() != b.local.size() ? a.local.size() < b.local.size()
                                                : a.local < b.local;
    });
    return pairs;
}

// Renames the local item `from` to `to` (web forms) below `path`; false when it is gone or
// another item holds the new name.
bool renameOnDisk(const QString& path, const QString& from, const QString& to) {
    const QByteArray fromBytes = QFile::encodeName(LocalPathOf(path, from));
    const QByteArray toBytes = QFile::encodeName(LocalPathOf(path, to));
    struct stat source {};
    struct stat target {};
    if (::lstat(fromBytes.constData(), &source) != 0) {
        return false;
    }
    // A file system that ignores letter case shows the item itself under the new name.
    if (::lstat(toBytes.constData(), &target) == 0 &&
        (target.st_ino != source.st_ino || target.st_dev != source.st_dev)) {
        return false;
    }
    return std::rename(fromBytes.constData(), toBytes.constData()) == 0;
}

QString pathNotFound(const QString& path, const QString& fname) {
    return QStringLiteral("Scripting - Path not found: ") + path +
           QStringLiteral("\r\nFILE NAME:") + fname;
}

// The changes of the pair at and below its names go: nothing of it is carried out in this run.
void leaveForNextRun(const QString& dyncTable, const Pair& pair) {
    for (const auto& [name, dove] :
         {std::pair{pair.local, QStringLiteral("L")}, std::pair{pair.web, QStringLiteral("W")}}) {
        execLocal(QStringLiteral("delete from ") + dyncTable +
                      QStringLiteral(" where dove = ? and") + AtOrBelowCondition(),
                  QVariantList{dove} + AtOrBelowBinds(name, QLatin1Char('/')));
    }
}

void deleteChange(const QString& dyncTable, const QString& fname, const QString& dove) {
    execLocal(QStringLiteral("delete from ") + dyncTable +
                  QStringLiteral(
                      " where fname = ? and fname = ? COLLATE BINARY and dtype = 0 and dove = ?"),
              {fname, fname, dove});
}

// Gives the local item `pair.local` the web's spelling, on the disk and in its rows (those below
// a folder with it); its change here stays to carry out.
bool takeWebSpelling(const Cartella& cartella, const Pair& pair, int dtype, QString& error) {
    if (!renameOnDisk(cartella.Path, pair.local, pair.web)) {
        error = pathNotFound(LocalPathOf(cartella.Path, pair.web), pair.local);
        return false;
    }
    WriteLog(DirSyncText("strprendenome", QStringLiteral("%1 prende il nome che ha sul WEB, %2."))
                 .arg(pair.local, pair.web));
    RenameRows(QStringLiteral("dir_") + cartella.Name, ToLocalName(pair.local),
               ToLocalName(pair.web), dtype, QLatin1Char('\\'));
    RenameRows(QStringLiteral("Dync_") + cartella.Name, pair.local, pair.web, dtype,
               QLatin1Char('/'));
    return true;
}

// One file of the same bytes on both sides, now under the web's name: synchronised.
bool settleOneFile(const Cartella& cartella, const Pair& pair, QString& error) {
    if (!takeWebSpelling(cartella, pair, 0, error)) {
        return false;
    }
    const QString localPath = LocalPathOf(cartella.Path, pair.web);
    execLocal(
        QStringLiteral("update dir_") + cartella.Name +
            QStringLiteral(
                " set last_modif = ?, status = 'S' where fname = ? and fname = ? COLLATE BINARY "
                "and dtype = 0"),
        {ModifiedLocalSeconds(QFileInfo(localPath)), ToLocalName(pair.web), ToLocalName(pair.web)});
    const QString webTable = QStringLiteral("web_") + cartella.Name;
    execLocal(
        QStringLiteral("update ") + webTable +
            QStringLiteral(
                " set status = 'S' where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
        {pair.web, pair.web});
    RecordSyncedDigest(webTable, pair.web, FileDigest(localPath));
    execLocal(QStringLiteral("delete from Dync_") + cartella.Name +
                  QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
              {pair.web, pair.web});
    return true;
}

// The local file wins: it takes the web's spelling and replaces the web's file, as an edit of it
// would, and the web's bytes move aside here (and go up under that name).
bool replaceWebFile(const Cartella& cartella, const Pair& pair, QString& error) {
    if (!takeWebSpelling(cartella, pair, 0, error)) {
        return false;
    }
    if (LeftAsItWas(MoveClashLoserAside(cartella, pair.web, 0, true, error, true))) {
        // Nothing settled: the next run meets both anew.
        if (renameOnDisk(cartella.Path, pair.web, pair.local)) {
            RenameRows(QStringLiteral("dir_") + cartella.Name, ToLocalName(pair.web),
                       ToLocalName(pair.local), 0, QLatin1Char('\\'));
        }
        execLocal(QStringLiteral("delete from Dync_") + cartella.Name +
                      QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
                  {pair.web, pair.web});
        return false;
    }
    deleteChange(QStringLiteral("Dync_") + cartella.Name, pair.web, QStringLiteral("W"));
    return true;
}

// The web's file wins: the local file moves aside (and goes up under that name), and the web's
// arrives under its own name.
bool keepLocalFileAside(const Cartella& cartella, const Pair& pair, QString& error) {
    if (MoveClashLoserAside(cartella, pair.local, 0, false, error, true) == AsideOutcome::Failed) {
        return false;
    }
    execLocal(QStringLiteral("delete from dir_") + cartella.Name +
                  QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
              {ToLocalName(pair.local), ToLocalName(pair.local)});
    deleteChange(QStringLiteral("Dync_") + cartella.Name, pair.local, QStringLiteral("L"));
    return true;
}

}  // namespace

bool HoldTheSameBytes(const Cartella& cartella, const QString& localName, const QString& webName,
                      QString& error) {
    const QString localPath = LocalPathOf(cartella.Path, localName);
    const qint64 size = QFileInfo(localPath).size();
    const auto listed = selectLocal(QStringLiteral("select fsize from web_") + cartella.Name +
                                        QStringLiteral(" where fname = ? and dtype = 0"),
                                    {webName});
    if (!listed.isEmpty() && !listed.first().at(0).isNull() &&
        listed.first().at(0).toLongLong() != size) {
        return false;
    }
    const std::optional<QString> web =
        WebFileDigest(WebPathOf(cartella.WEBFolder, webName), size, error);
    return web && *web == FileDigest(localPath);
}

void SettleNewNamesInOtherCase(const Cartella& cartella, bool localWins, LocalBatch& batch) {
    const QString dyncTable = QStringLiteral("Dync_") + cartella.Name;
    const QString clash = DirSyncText(
        "strsolomaiuscole", QStringLiteral("Conflitto: %1 qui e %2 sul WEB differiscono solo per "
                                           "maiuscole e minuscole; il WEB tiene un nome solo."));
    const auto settle = [&](const Pair& pair, int dtype) {
        WriteLog(clash.arg(pair.local, pair.web));
        QString error;
        bool settled = false;
        try {
            settled = dtype == 1 ? takeWebSpelling(cartella, pair, 1, error)
                      : HoldTheSameBytes(cartella, pair.local, pair.web, error)
                          ? settleOneFile(cartella, pair, error)
                      : localWins ? replaceWebFile(cartella, pair, error)
                                  : keepLocalFileAside(cartella, pair, error);
        } catch (const CorvaneError& raised) {
            if (error.isEmpty()) {
                error = raised.source + QStringLiteral(" - ") + raised.description;
            }
        }
        if (!settled) {
            WriteLog(error);
            mblnSomeFilesNotSynced = true;
            leaveForNextRun(dyncTable, pair);
        }
        // The rows as the disk now is, whatever comes next.
        batch.flush();
    };
    // Folders first, each before what it holds, whose names change with it.
    for (std::vector<Pair> pairs = newPairs(dyncTable, 1, 1); !pairs.empty();
         pairs = newPairs(dyncTable, 1, 1)) {
        settle(pairs.front(), 1);
    }
    // A file on one side and a folder on the other: the local item takes the web's spelling,
    // and the clash of two kinds under one name settles them, keeping both contents.
    for (const int localKind : {0, 1}) {
        for (const Pair& pair : newPairs(dyncTable, localKind, 1 - localKind)) {
            WriteLog(clash.arg(pair.local, pair.web));
            QString error;
            if (!takeWebSpelling(cartella, pair, localKind, error)) {
                WriteLog(error);
                mblnSomeFilesNotSynced = true;
                leaveForNextRun(dyncTable, pair);
            }
            batch.flush();
        }
    }
    for (const Pair& pair : newPairs(dyncTable, 0, 0)) {
        settle(pair, 0);
    }
}

}  // namespace corvane::folders
