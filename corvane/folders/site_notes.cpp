#include "corvane/folders/site_notes.h"

#include <QCryptographicHash>

#include "corvane/shared/errors.h"
#include "corvane/web/file_parts.h"
#include "corvane/web/remote_files.h"

namespace corvane::folders {

QString SiteNotePath(const QString& kind, const QString& webFolder) {
    QString folder = webFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (folder.startsWith(QLatin1Char('/'))) {
        folder.remove(0, 1);
    }
    while (folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    const QByteArray digest =
        QCryptographicHash::hash(folder.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("cartelle/") + kind + QLatin1Char('-') + QString::fromLatin1(digest) +
           QStringLiteral(".txt");
}

std::optional<QByteArray> ReadSiteNote(const QString& path) {
    QByteArray text;
    try {
        for (;;) {
            QByteArray block;
            QString err;
            bool gotData = false;
            if (!Remote_GetChunkFile(path, block, err, text.size(), kDownloadBlockSize, gotData,
                                     true)) {
                return std::nullopt;
            }
            text += block;
            if (!gotData || block.size() < kDownloadBlockSize) {
                return text;
            }
        }
    } catch (const CorvaneError&) {
        return std::nullopt;
    }
}

bool WriteSiteNote(const QString& path, const QByteArray& text, bool absent, QString& err) {
    try {
        qint64 answer = 0;
        return Remote_PutChunkFile(path, err, answer, text, QStringLiteral("new"), true, false, 0,
                                   text.size(), corvane::web::NewUploadName(), nullptr,
                                   absent ? std::optional(WebFileVersion::Absent()) : std::nullopt);
    } catch (const CorvaneError& raised) {
        if (err.isEmpty()) {
            err = raised.description;
        }
        return false;
    }
}

}  // namespace corvane::folders
