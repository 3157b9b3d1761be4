/*
 * Turns a file into its .gz form and back through zlib, deleting the source only once the result
 * is complete. gzipExchangeFile does the compression and returns the untranslated parts of a
 * failure, which do_gzip has gzipFailureText turn into a message; do_gunzip builds its messages
 * directly. After a failure, compression removes its archive, while decompression leaves its
 * QSaveFile uncommitted.
 */
#include "corvane/engine/compression.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>

#include <zlib.h>

#include "corvane/shared/translation.h"

namespace {

// 64 KiB at a time, so that memory use does not grow with the size of the file.
constexpr int kChunk = 1 << 16;

// The runners' failure texts: the translated message, then what went wrong.
QString failure(const char* key, const QString& italian, const QString& detail) {
    return TranslateString(QStringLiteral("modlibsyncstepb"), QStringLiteral("vars"),
                           QLatin1String(key), italian) +
           QStringLiteral(" ") + detail;
}

// errno is used when zlib blames the operating system or has no message of its own. An open
// archive has to be asked before gzclose, which frees the handle.
QString gzError(gzFile gz, const QString& path) {
    int code = Z_OK;
    const char* message = gz ? gzerror(gz, &code) : nullptr;
    return path + QStringLiteral(": ") +
           (code == Z_ERRNO || !message || !*message ? QString::fromLocal8Bit(strerror(errno))
                                                     : QString::fromUtf8(message));
}

}  // namespace

std::optional<GzipFailure> gzipExchangeFile(const QString& file) {
    const QString gzPath = file + QStringLiteral(".gz");
    const QString failed = QStringLiteral("Processo di gzip.exe fallito.");
    // Used from the opening of the archive on, when a partial one may have to be removed.
    auto fail = [&](const QString& detail) {
        QFile::remove(gzPath);
        return GzipFailure{"strmsg2", failed, detail};
    };
    if (QFile::exists(gzPath) && !QFile::remove(gzPath)) {
        return GzipFailure{"strmsg2", failed, gzPath + QStringLiteral(": cannot be replaced")};
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return GzipFailure{"strmsg1", QStringLiteral("Il gzip.exe manca"),
                           file + QStringLiteral(": ") + in.errorString()};
    }
    // The archive holds a whole exchange file: it is made for its owner only. gzip's own
    // default level: the maximum costs several times the CPU for a file a few percent
    // smaller, which the upload in parts does not win back.
    const int fd = ::open(QFile::encodeName(gzPath).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    gzFile gz = fd < 0 ? nullptr : gzdopen(fd, "wb6");
    if (!gz) {
        // gzdopen leaves the descriptor open when it fails; after a success gzclose closes it
        // together with the archive.
        if (fd >= 0) {
            ::close(fd);
        }
        return fail(gzError(nullptr, gzPath));
    }
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            gzclose(gz);
            return fail(file + QStringLiteral(": ") + in.errorString());
        }
        // gzwrite returns 0 on an error, which cannot equal the size of a chunk that holds data.
        if (gzwrite(gz, chunk.constData(), static_cast<unsigned>(chunk.size())) != chunk.size()) {
            const QString detail = gzError(gz, gzPath);
            gzclose(gz);
            return fail(detail);
        }
    }
    // zlib holds data back until the close, so a full disk may show only now, while the source
    // file still exists.
    if (gzclose(gz) != Z_OK) {
        return fail(gzPath + QStringLiteral(": the archive could not be completed"));
    }
    in.close();
    // The source goes last. If it cannot be removed, the archive is deleted instead and the
    // exchange file stays as it was.
    if (!QFile::remove(file)) {
        return fail(file + QStringLiteral(": cannot be removed after compression"));
    }
    return std::nullopt;
}

QString gzipFailureText(const GzipFailure& failed) {
    return failure(failed.key, failed.italian, failed.detail);
}

QString do_gzip(const QString& file) {
    const auto failed = gzipExchangeFile(file);
    return failed ? gzipFailureText(*failed) : QString();
}

QString do_gunzip(const QString& file) {
    const QString gzPath = file + QStringLiteral(".gz");
    auto fail = [&](const QString& detail) {
        return failure("strmsg2", QStringLiteral("Processo di gunzip.exe fallito."), detail);
    };
    if (!QFile::exists(gzPath)) {
        return failure("strmsg1", QStringLiteral("Il gunzip.exe manca"),
                       gzPath + QStringLiteral(": not found"));
    }
    gzFile gz = gzopen(QFile::encodeName(gzPath).constData(), "rb");
    if (!gz) {
        return fail(gzError(nullptr, gzPath));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a return
    // before that leaves an existing file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        gzclose(gz);
        return fail(file + QStringLiteral(": ") + out.errorString());
    }
    QByteArray chunk(kChunk, Qt::Uninitialized);
    bool first = true;
    while (true) {
        const int n = gzread(gz, chunk.data(), kChunk);
        if (n < 0) {
            const QString detail = gzError(gz, gzPath);
            gzclose(gz);
            return fail(detail);
        }
        // zlib passes a file without a gzip header through unchanged instead of failing. gzdirect
        // can tell once the first read has looked for the header.
        if (first && n > 0 && gzdirect(gz)) {
            gzclose(gz);
            return fail(gzPath + QStringLiteral(": not in gzip format"));
        }
        first = false;
        if (n == 0) {
            break;
        }
        if (out.write(chunk.constData(), n) != n) {
            gzclose(gz);
            return fail(file + QStringLiteral(": ") + out.errorString());
        }
    }
    // A truncated archive shows only here.
    if (gzclose(gz) != Z_OK) {
        return fail(gzPath + QStringLiteral(": the archive is damaged or incomplete"));
    }
    if (!out.commit()) {
        return fail(file + QStringLiteral(": ") + out.errorString());
    }
    // The decompressed file is already in place and stays there even if this removal fails and an
    // error is returned.
    if (!QFile::remove(gzPath)) {
        return fail(gzPath + QStringLiteral(": cannot be removed after decompression"));
    }
    return {};
}
