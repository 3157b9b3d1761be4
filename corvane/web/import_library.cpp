#include "corvane/web/import_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/web_globals.h"
#include "corvane/web/web_texts.h"
#include "platform/appfolder/appfolder.h"
#include "platform/settings/settings.h"

namespace corvane::web {
namespace {

// Which library file serves which class identifier: the program's record of installed
// import classes.
const QString kRegistrySection = QStringLiteral("ImportClasses");
// What the program installed in the library folder: file name -> SHA-256 of its content.
const QString kInstalledSection = QStringLiteral("ImportLibraryFiles");

// The digest a library must have to be installed; "" takes any.
QString& trustedDigest() {
    static QString digest;
    return digest;
}

// The file a download is written to before it is checked; not of the library form, so
// nothing ever loads it.
QString incomingPath(const QString& fileName) {
    return ImportLibraryFolder() + QStringLiteral("/.incoming-") + fileName;
}

// Whatever is at `path`: a file, a link (not what it points to) or a folder with its content.
void removeAnything(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        QDir(path).removeRecursively();
    } else {
        QFile::remove(path);
    }
}

// Removes the incoming file however the installation ends. The name is the program's own:
// whatever else stands there (a folder left by anyone) goes first, and what cannot go is
// said plainly rather than taken for a missing file on the site.
class IncomingFile {
  public:
    explicit IncomingFile(QString path) : path_(std::move(path)) {
        removeAnything(path_);
        const QFileInfo left(path_);
        if (left.exists() || left.isSymLink()) {
            throw CorvaneError(QStringLiteral("AddDLLFileFromWeb"),
                               QStringLiteral("Cannot remove what stands in the way of the "
                                              "download: ") +
                                   path_);
        }
    }
    ~IncomingFile() { removeAnything(path_); }
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;
    const QString& path() const { return path_; }

  private:
    QString path_;
};

// True when the site's file holds a byte at the size limit: it is larger than a library
// may be. A failed question is answered by the download that follows.
bool largerThanLimit(const QString& libraryName) {
    QByteArray block;
    QString err;
    bool beyond = false;
    try {
        Remote_GetChunkFile(libraryName, block, err, kLargestImportLibrary, 1, beyond, true, false,
                            true);
    } catch (const CorvaneError&) {
        return false;
    }
    return beyond;
}

void refuse(const QString& message) {
    ShowMessage(message, 16);
    WriteLog(message, true);
}

QString tooLargeText(const QString& libraryName) {
    return Tr("strlibsize", QStringLiteral("Il file %1 della cartella del sito Web supera %2 MB, "
                                           "la dimensione massima di una libreria: non viene "
                                           "installato."))
        .arg(libraryName)
        .arg(kLargestImportLibrary / (1024 * 1024));
}

// True when nothing is at `path` yet, or what is there is the very file the program
// installed under that name.
bool mayReplace(const QString& fileName, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    if (info.isSymLink() || !info.isFile()) {
        return false;
    }
    const QString recorded = platform::getSetting(AppTitle(), kInstalledSection, fileName);
    return !recorded.isEmpty() && recorded == FileDigest(path);
}

// The library folder, created owner-only; a folder that is a link elsewhere is refused.
QString preparedLibraryFolder() {
    const QString folder = ImportLibraryFolder();
    if (QFileInfo(folder).isSymLink() || !platform::makeOwnerOnlyFolder(folder) ||
        !QFileInfo(folder).isDir()) {
        throw CorvaneError(QStringLiteral("AddDLLFileFromWeb"),
                           QStringLiteral("Cannot use the library folder: ") + folder);
    }
    return folder;
}

// Forgets every class the library `fileName` served.
void unregisterLibrary(const QString& fileName) {
    for (const QString& classId : platform::settingKeys(AppTitle(), kRegistrySection)) {
        const QString recorded = platform::getSetting(AppTitle(), kRegistrySection, classId);
        if (recorded.compare(fileName, Qt::CaseInsensitive) == 0) {
            platform::deleteSetting(AppTitle(), kRegistrySection, classId);
        }
    }
}

bool registerLibrary(const QString& fileName, const QString& classId) {
    if (classId.trimmed().isEmpty()) {
        return false;
    }
    platform::saveSetting(AppTitle(), kRegistrySection, classId, fileName);
    return platform::getSetting(AppTitle(), kRegistrySection, classId) == fileName;
}

}  // namespace

bool IsPlainLibraryName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^lib[A-Za-z0-9_+-][A-Za-z0-9._+-]*\\.so$"));
    return pattern.match(name).hasMatch();
}

QString ImportLibraryFolder() {
    return GetAppPath() + QStringLiteral("/libraries");
}

QString ImportLibraryPath(const QString& fileName) {
    return ImportLibraryFolder() + QLatin1Char('/') + fileName;
}

void SetTrustedImportLibraryDigest(const QString& sha256Hex) {
    trustedDigest() = sha256Hex;
}

}  // namespace corvane::web

bool AddDLLFileFromWeb() {
    using namespace corvane::web;
    const QString libraryName = gstrDllName;
    try {
        // The name comes from the site: it may name a library of the library folder and
        // nothing else.
        if (!IsPlainLibraryName(libraryName)) {
            throw CorvaneError(QStringLiteral("AddDLLFileFromWeb"),
                               QStringLiteral("Invalid library file name: ") + libraryName);
        }
        preparedLibraryFolder();
        const QString path = ImportLibraryPath(libraryName);
        if (!mayReplace(libraryName, path)) {
            QString message = Tr("strlib1", QStringLiteral("Il file 'Util.dll' non è stato "
                                                           "installato da questo programma e "
                                                           "non viene sostituito."));
            message.replace(QStringLiteral("Util.dll"), path);
            ShowMessage(message, 16);
            WriteLog(message, true);
            return false;
        }
        // A file larger than any library is not fetched at all.
        if (largerThanLimit(libraryName)) {
            refuse(tooLargeText(libraryName));
            return false;
        }
        // The download goes to a name of its own and replaces the installed library only
        // once it is known to be one the program may install.
        const IncomingFile incoming(incomingPath(libraryName));
        // The bytes are counted as they arrive: a site that said nothing of the size above, or
        // said it wrong, is stopped at the limit all the same.
        QString err;
        bool tooLarge = false;
        bool downloaded = false;
        try {
            downloaded = Remote_GetFileAtMost(libraryName, incoming.path(), kLargestImportLibrary,
                                              tooLarge, err, true, false, true);
        } catch (const CorvaneError&) {
            downloaded = false;
        }
        if (tooLarge) {
            refuse(tooLargeText(libraryName));
            return false;
        }
        if (!downloaded) {
            if (err.isEmpty()) {
                return false;  // the program is closing
            }
            QString message =
                Tr("strmsg18", QStringLiteral("Il file 'Util.dll' della cartella del sito "
                                              "web non esiste. Contatta il tuo rivenditore!"));
            message.replace(QStringLiteral("Util.dll"), libraryName);
            ShowMessage(message, 16);
            WriteLog(message, true);
            return false;
        }
        const QString digest = FileDigest(incoming.path());
        if (!trustedDigest().isEmpty() && digest != trustedDigest()) {
            const bool installed = QFileInfo::exists(path);
            refuse((installed ? Tr("strlibkept",
                                   QStringLiteral("Il file %1 della cartella del sito Web non è "
                                                  "la libreria di questo programma: resta "
                                                  "installata quella di prima."))
                              : Tr("strlibrefused",
                                   QStringLiteral("Il file %1 della cartella del sito Web non è "
                                                  "la libreria di questo programma: non viene "
                                                  "installato.")))
                       .arg(libraryName));
            return false;
        }
        if (std::rename(QFile::encodeName(incoming.path()).constData(),
                        QFile::encodeName(path).constData()) != 0) {
            throw CorvaneError(QStringLiteral("AddDLLFileFromWeb"),
                               QStringLiteral("Cannot replace ") + path + QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(errno)));
        }
        platform::saveSetting(AppTitle(), kInstalledSection, libraryName, digest);
        unregisterLibrary(libraryName);
        if (!registerLibrary(libraryName, gstrDllClass)) {
            ShowMessage(Tr("strmsg19", QStringLiteral("Impossibile registrare ")) + path +
                            QStringLiteral(" !"),
                        16);
            return false;
        }
        return true;
    } catch (const CorvaneError& error) {
        const QString message = QStringLiteral("AddDLLFileFromWeb \r\n") + error.source +
                                error.description + QStringLiteral("(") +
                                QString::number(error.number) + QStringLiteral(")");
        ShowMessage(message, 16);
        WriteLog(message);
        return false;
    } catch (const std::exception& error) {
        const QString message =
            QStringLiteral("AddDLLFileFromWeb \r\n") + QString::fromLocal8Bit(error.what());
        ShowMessage(message, 16);
        WriteLog(message);
        return false;
    }
}

QString RegisteredImportLibrary(const QString& classId) {
    using namespace corvane::web;
    if (classId.trimmed().isEmpty()) {
        return {};
    }
    const QString fileName = platform::getSetting(AppTitle(), kRegistrySection, classId);
    if (!IsPlainLibraryName(fileName)) {
        return {};
    }
    return ImportLibraryPath(fileName);
}
