#include "corvane/folders/site_notes.h"

#include <QCryptographicHash>
#include <QDateTime>

#include "corvane/shared/errors.h"
#include "corvane/web/file_parts.h"
#include "corvane/web/remote_files.h"

namespace corvane::folders {

namespace {

// How many times at most a note is written again over a newer one.
constexpr int kWriteAttempts = 3;

// Puts `text` in place as the note, whole, in one request; only where there is none yet when
// `absent`.
bool writeSiteNote(const QString& path, const QByteArray& text, bool absent, QString& err) {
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

}  // namespace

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

bool AddToSiteNote(
    const QString& path,
    const std::function<QByteArray(const std::optional<QByteArray>& held, qint64 now)>& merged,
    const std::function<bool(const QByteArray& text, qint64 now)>& holds, QString& err) {
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const std::optional<QByteArray> held = ReadSiteNote(path);
        // Without a note to read, the write is made only where none stands meanwhile: a note
        // the read missed is never replaced by this one alone.
        if (writeSiteNote(path, merged(held, now), !held, err)) {
            const std::optional<QByteArray> written = ReadSiteNote(path);
            if (written && holds(*written, now)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace corvane::folders
