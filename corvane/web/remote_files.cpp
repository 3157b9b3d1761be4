#include "corvane/web/remote_files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <optional>

#include "corvane/shared/encoding64.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/web/answer_document.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/failure_text.h"
#include "corvane/web/file_parts.h"

namespace corvane::web {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The text of a raised error: source - description (number).
QString errorText(const CorvaneError& error) {
    return error.source + QStringLiteral(" - ") + error.description + QStringLiteral(" (") +
           QString::number(error.number) + QLatin1Char(')');
}

QString isSyncValue(bool isSync, bool fromSyncFolder) {
    if (!isSync) {
        return {};
    }
    return fromSyncFolder ? QStringLiteral("fromSyncFolder") : QStringLiteral("1");
}

// With the trace on, a part that could not be sent leaves its reason in the log.
void traceFailedPart(const HttpAnswer& answer) {
    if (!gblnTrace) {
        return;
    }
    WriteLog(QStringLiteral("HTTP - Remote_PutChunkFile after send") + kCrLf + answer.failure +
             QStringLiteral(" (") + QString::number(answer.failureCode) + QLatin1Char(')'));
    WriteLog(QStringLiteral("xmlhttp.responseText:") + QString::fromUtf8(answer.body));
    WriteLog(QStringLiteral("xmlhttp.statusText:") + answer.statusText);
}

// Appends Base64 text percent-encoded as every form value is (letters and digits stay; "+",
// "/" and "=" become "%2B", "%2F", "%3D": a "+" sent as it stands would reach the site as a
// blank), byte by byte, so that a block's body is built without a text copy of it.
void appendEncodedBase64(QByteArray& body, const QByteArray& base64) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto kept = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    const qsizetype escaped =
        std::count_if(base64.begin(), base64.end(), [&](char c) { return !kept(c); });
    // Written through a pointer into the body made long enough once: a form body of a few
    // megabytes is built in a few milliseconds.
    const qsizetype start = body.size();
    body.resize(start + base64.size() + 2 * escaped);
    char* out = body.data() + start;
    for (const char c : base64) {
        const auto code = static_cast<unsigned char>(c);
        if (kept(c)) {
            *out++ = c;
        } else {
            *out++ = '%';
            *out++ = kHex[code >> 4];
            *out++ = kHex[code & 15];
        }
    }
}

// A request ended by the run flag: the transfer stops without an error.
struct Stopped {};

[[noreturn]] void chunkFailure(const QString& operation, QString& err) {
    if (err.isEmpty()) {
        err = Tr("strmsg5", QStringLiteral("Errore HTTP"));
    }
    throw CorvaneError(QStringLiteral("Supporto: ") + operation, err);
}

HttpAnswer sendChunkRequest(const QString& script, const QByteArray& body, AttemptPolicy policy,
                            const QString& operation, QString& err) {
    AttemptLoop loop(std::move(policy));
    const QString url = ScriptUrl(script);
    const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
    if (result.end == AttemptEnd::Stopped) {
        throw Stopped{};
    }
    if (result.end == AttemptEnd::GaveUp) {
        err = GaveUpText(result.answer);
        chunkFailure(operation, err);
    }
    return result.answer;
}

// The checks every transfer's answer passes before its description is read, in order:
// status 200, the site's answer document, a numeric code, and code 0.
enum class AnswerCheck { Passed, HttpStatus, NotADocument, CodeNotNumeric, SiteError };

AnswerCheck checkAnswer(const HttpAnswer& answer, AnswerDocument& document) {
    if (answer.status != 200) {
        return AnswerCheck::HttpStatus;
    }
    document = ParseAnswerDocument(answer.body);
    if (!document.hasResponse || !document.hasBothChildren()) {
        return AnswerCheck::NotADocument;
    }
    double number = 0;
    if (!IsNumericText(*document.number, &number)) {
        return AnswerCheck::CodeNotNumeric;
    }
    return number != 0 ? AnswerCheck::SiteError : AnswerCheck::Passed;
}

// Whether the site's error says the web file is no longer the version the request named.
bool saysChanged(const AnswerDocument& document) {
    double number = 0;
    return IsNumericText(*document.number, &number) && number == kChangedSinceListed;
}

// Whether the site refused a part because the web file is no longer the version it named.
bool refusedAsChanged(const HttpAnswer& answer) {
    AnswerDocument document;
    return checkAnswer(answer, document) == AnswerCheck::SiteError && saysChanged(document);
}

// The document of an answer that passes those checks, else `err` set to the failed check's
// text: `httpError`, `invalidAnswer` and the body's text, or the site's own error. Given
// `changed`, it tells whether that error says the file changed since the version named (the
// answer is read once: a block's answer is megabytes).
std::optional<AnswerDocument> acceptedAnswer(const HttpAnswer& answer, const QString& httpError,
                                             const WebText& invalidAnswer, QString& err,
                                             bool* changed = nullptr) {
    AnswerDocument document;
    switch (checkAnswer(answer, document)) {
        case AnswerCheck::Passed:
            return document;
        case AnswerCheck::HttpStatus:
            err = httpError;
            break;
        case AnswerCheck::NotADocument:
            err = invalidAnswer.translated() + document.defaultText;
            break;
        case AnswerCheck::CodeNotNumeric:
            err = Tr("strmsg13",
                     QStringLiteral("Risposta HTTP invalida - Codice di errore invalido =")) +
                  *document.number;
            break;
        case AnswerCheck::SiteError:
            err = Tr("strmsg2", QStringLiteral("Errore Database Web :")) + *document.description;
            if (changed != nullptr) {
                *changed = saysChanged(document);
            }
            break;
    }
    return std::nullopt;
}

// One chunk request: `send` builds it, sends it and reads the answer, true when the answer
// says the chunk went through. A request stopped by the run flag returns false and the
// operation's own failures pass as they are; any other failure runs `beforeFailure` and
// ends in chunkFailure.
template <typename Send, typename BeforeFailure>
bool chunkCall(const QString& operation, QString& err, Send send, BeforeFailure beforeFailure) {
    try {
        if (send()) {
            return true;
        }
    } catch (const Stopped&) {
        return false;
    } catch (const CorvaneError& error) {
        if (error.source == QStringLiteral("Supporto: ") + operation) {
            throw;
        }
    } catch (const std::exception&) {
    }
    beforeFailure();
    chunkFailure(operation, err);
}

// Reads one block; false when the answer fails its checks (`err` set). Asked of the version
// `seen`, a block the site says it read from another version ends the download with
// WebFileChanged (`source`, `file`).
bool readBlockAnswer(const HttpAnswer& answer, QByteArray& data, bool& gotData, QString& err,
                     const std::optional<WebFileVersion>& seen, const QString& source,
                     const QString& file) {
    // Anything but the site's answer document is a failure: taking it for the end of the
    // file would report a truncated download as complete.
    bool changed = false;
    const auto document = acceptedAnswer(
        answer, QStringLiteral("Errore HTTP : ") + answer.statusText,
        Untranslated(QStringLiteral("Risposta HTTP invalida : ")), err, seen ? &changed : nullptr);
    if (changed) {
        throw WebFileChanged(source, file);
    }
    if (!document) {
        return false;
    }
    if (seen && document->version && !IsSeenVersion(*document->version, *seen)) {
        throw WebFileChanged(source, file);
    }
    if (document->description->isEmpty()) {
        return true;
    }
    const Encoding64 codec;
    QByteArray text;
    codec.Str2ByteArray(*document->description, text);
    codec.DecodeB64(text, data);
    gotData = true;
    return true;
}

// Seconds from 1970-01-01 00:00 to the file's modification time, both in local time.
qint64 localModificationSeconds(const QString& path) {
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid()) {
        throw CorvaneError(QStringLiteral("Remote_GetFile"),
                           QStringLiteral("Cannot read the modification time of ") + path);
    }
    return QDateTime(modified.date(), modified.time(), Qt::UTC).toSecsSinceEpoch();
}

// The whole-file operations' own failure texts.
[[noreturn]] void getFileFailure(const QString& remote, QString& err) {
    err = QStringLiteral("Supporto: Remote_GetFile:") + err + kCrLf + QStringLiteral("FILE:") +
          remote;
    throw CorvaneError(QStringLiteral("Supporto: Remote_GetFile"), err);
}

[[noreturn]] void putFileFailure(const QString& remote, QString& err) {
    err = QStringLiteral("Supporto: Remote_PutFile:") + kCrLf + err + kCrLf +
          QStringLiteral("FILE:") + remote;
    throw CorvaneError(QStringLiteral("Supporto: Remote_PutFile:"), err);
}

}  // namespace

bool ReadPartAnswer(const HttpAnswer& answer, qint64& stored, QString& err) {
    // Only the site's answer document says that a part was stored.
    const auto document =
        acceptedAnswer(answer,
                       QStringLiteral("Errore HTTP : ") + answer.statusText +
                           QStringLiteral(" status = ") + QString::number(answer.status),
                       WebText{"strmsg6", QStringLiteral("Risposta HTTP invalida:")}, err);
    if (!document) {
        return false;
    }
    double value = 0;
    if (!IsNumericText(*document->description, &value)) {
        err =
            Tr("strmsg12", QStringLiteral("Risposta HTTP invalida - Descrizione invalida di errore "
                                          "0(ok) (dovrebbe essere int4) =")) +
            *document->description;
        return false;
    }
    stored = WholeNumber(value);
    return true;
}

bool PartStored(const HttpAnswer& answer) {
    AnswerDocument document;
    return checkAnswer(answer, document) == AnswerCheck::Passed &&
           IsNumericText(*document.description);
}

QString NewUploadName() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

QByteArray PutPartBody(const QString& file, const QString& opertype, bool isSync, qint64 offset,
                       qint64 fileLength, const QByteArray& base64, const WebLogin& login,
                       const QString& upload, const std::optional<WebFileVersion>& seen) {
    // The body is built as bytes, the Base64 text encoded straight into it: a block is
    // never held as text.
    FormBody fields;
    fields.login(login)
        .encoded(QStringLiteral("file"), file)
        .plain(QStringLiteral("opertype"), opertype);
    if (fileLength >= 0) {
        fields.plain(QStringLiteral("offset"), QString::number(offset))
            .plain(QStringLiteral("filelen"), QString::number(fileLength));
        if (!upload.isEmpty()) {
            fields.plain(QStringLiteral("upload"), upload);
        }
    }
    AddVersionCondition(fields, seen);
    QByteArray body = fields.bytes();
    body += "&filedata=";
    appendEncodedBase64(body, base64);
    if (isSync) {
        body += "&IsSync=1";
    }
    return body;
}

}  // namespace corvane::web

bool Remote_GetChunkFile(const QString& file, QByteArray& data, QString& err, qint64 offset,
                         qint64 bufflen, bool& gotData, bool isSync, bool noDB, bool fromSyncFolder,
                         const std::optional<WebFileVersion>& seen) {
    using namespace corvane::web;
    static const QString operation = QStringLiteral("Remote_GetChunkFile");
    err.clear();
    data.clear();
    gotData = false;
    return chunkCall(
        operation, err,
        [&] {
            if (noDB) {
                glngWebDatabase = 0;
            }
            FormBody body;
            body.login(glngWebDatabase)
                .plain(QStringLiteral("offset"), QString::number(offset))
                .plain(QStringLiteral("bufflen"), QString::number(bufflen))
                .encoded(QStringLiteral("file"), file);
            if (isSync) {
                body.plain(QStringLiteral("IsSync"), isSyncValue(isSync, fromSyncFolder));
            }
            AddVersionCondition(body, seen);
            const HttpAnswer answer = sendChunkRequest(
                QStringLiteral("/sync/getfile.php"), body.bytes(),
                RetryingPolicy(WebText{"strmsg4", QStringLiteral("Riprova riquesta HTTP…")},
                               WebText{"strmsg15", QStringLiteral("Errore HTTP")}),
                operation, err);
            return readBlockAnswer(answer, data, gotData, err, seen,
                                   QStringLiteral("Supporto: ") + operation, file);
        },
        [&] {
            data.clear();
            gotData = false;
        });
}

qint64 UploadPartSize() {
    return glngTransferBlock > 0 ? glngTransferBlock : 2097152;
}

bool Remote_PutChunkFile(const QString& file, QString& err, qint64& answer, const QByteArray& data,
                         const QString& opertype, bool isSync, bool noDB, qint64 offset,
                         qint64 fileLength, const QString& upload, bool* answered,
                         const std::optional<WebFileVersion>& seen) {
    using namespace corvane::web;
    static const QString operation = QStringLiteral("Remote_PutChunkFile");
    err.clear();
    if (noDB) {
        glngWebDatabase = 0;
    }
    if (answered != nullptr) {
        *answered = false;
    }
    QByteArray base64;
    try {
        if (!data.isEmpty()) {
            Encoding64().EncodeB64(data, base64);
        }
    } catch (const CorvaneError& error) {
        err = errorText(error);
        throw CorvaneError(QStringLiteral("Supporto: ") + operation, err);
    }
    return chunkCall(
        operation, err,
        [&] {
            // The Base64 form of the block goes before the request is sent.
            const QByteArray body = PutPartBody(file, opertype, isSync, offset, fileLength, base64,
                                                WebLogin::current(glngWebDatabase), upload, seen);
            base64 = QByteArray();
            AttemptPolicy policy = RetryingPolicy(
                WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
                WebText{"strmsg5", QStringLiteral("Errore HTTP")});
            policy.onFailedAttempt = traceFailedPart;
            const HttpAnswer reply =
                sendChunkRequest(QStringLiteral("/sync/putfile.php"), body, policy, operation, err);
            if (answered != nullptr) {
                *answered = true;
            }
            if (seen && refusedAsChanged(reply)) {
                throw WebFileChanged(QStringLiteral("Supporto: ") + operation, file);
            }
            return ReadPartAnswer(reply, answer, err);
        },
        [] {});
}

namespace {

// Writes the web file `remoteName` into `target`, block by block, adding each block to `hash`
// when one is given. False when a block could not be fetched (`err` set, or empty at
// shutdown); throws CorvaneError when `target` refuses a block. Nothing is committed.
// The most a download may bring, counted as the blocks arrive; none by default.
struct ByteLimit {
    qint64 largest = -1;
    bool reached = false;  // set when more arrived: the download stopped there
};

// With `seen`, every block is asked of that version (web_file_version.h), and a download
// that ends at another length than the version's ends with WebFileChanged: a site that
// answers blocks without honouring the condition never makes two versions one file that way.
bool fetchBlocks(const QString& remoteName, QFileDevice& target, QCryptographicHash* hash,
                 QString& err, bool isSync, bool noDB, bool fromSyncFolder,
                 ByteLimit* limit = nullptr,
                 const std::optional<WebFileVersion>& seen = std::nullopt) {
    qint64 offset = 0;
    for (;;) {
        QByteArray block;
        bool gotData = false;
        if (!Remote_GetChunkFile(remoteName, block, err, offset, kDownloadBlockSize, gotData,
                                 isSync, noDB, fromSyncFolder, seen)) {
            return false;
        }
        if (!gotData) {
            if (seen && seen->size && offset != *seen->size) {
                throw WebFileChanged(QStringLiteral("Supporto: Remote_GetFile"), remoteName);
            }
            return true;
        }
        if (limit != nullptr && limit->largest >= 0 && offset + block.size() > limit->largest) {
            limit->reached = true;
            return false;
        }
        if (target.write(block) != block.size()) {
            throw CorvaneError(QStringLiteral("Remote_GetFile"),
                               target.errorString() + QStringLiteral(": ") + target.fileName());
        }
        if (hash != nullptr) {
            hash->addData(block);
        }
        offset += block.size();
        KillPoint("download-between-blocks");
    }
}

// Runs the `steps` of a download; any error they raise ends in the download's own failure
// text and error.
template <class Steps>
bool runGetFile(const QString& remote, QString& err, Steps&& steps) {
    using namespace corvane::web;
    try {
        return steps();
    } catch (const WebFileChanged&) {
        throw;
    } catch (const CorvaneError& error) {
        if (err.isEmpty()) {
            err = errorText(error);
        }
    } catch (const std::exception& error) {
        if (err.isEmpty()) {
            err = QStringLiteral("Remote_GetFile - ") + QString::fromLocal8Bit(error.what());
        }
    }
    getFileFailure(remote, err);
}

bool getFile(const QString& remote, const QString& local, QString& err, qint64& lastModified,
             bool isSync, bool noDB, bool fromSyncFolder, ByteLimit* limit) {
    using namespace corvane::web;
    err.clear();
    if (noDB) {
        glngWebDatabase = 0;
    }
    QString remoteName = remote;
    remoteName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return runGetFile(remote, err, [&] {
        QSaveFile target(local);
        // A file of the sync exchange area holds a table's rows (or a library): it is the
        // owner's only whatever the umask.
        if (!target.open(QIODevice::WriteOnly) ||
            (isSync && !target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))) {
            throw CorvaneError(QStringLiteral("Remote_GetFile"),
                               target.errorString() + QStringLiteral(": ") + local);
        }
        if (!fetchBlocks(remoteName, target, nullptr, err, isSync, noDB, fromSyncFolder, limit)) {
            target.cancelWriting();
            return false;
        }
        if (!target.commit()) {
            throw CorvaneError(QStringLiteral("Remote_GetFile"),
                               target.errorString() + QStringLiteral(": ") + local);
        }
        lastModified = localModificationSeconds(local);
        return true;
    });
}

}  // namespace

bool Remote_GetFile(const QString& remote, const QString& local, QString& err, qint64& lastModified,
                    bool isSync, bool noDB, bool fromSyncFolder) {
    return getFile(remote, local, err, lastModified, isSync, noDB, fromSyncFolder, nullptr);
}

bool Remote_GetFileAtMost(const QString& remote, const QString& local, qint64 largest,
                          bool& tooLarge, QString& err, bool isSync, bool noDB,
                          bool fromSyncFolder) {
    ByteLimit limit{largest};
    qint64 lastModified = 0;
    const bool fetched =
        getFile(remote, local, err, lastModified, isSync, noDB, fromSyncFolder, &limit);
    tooLarge = limit.reached;
    return fetched;
}

bool Remote_GetFileHeld(const QString& remote, QFile& target, QCryptographicHash& hash,
                        QString& err, const std::optional<WebFileVersion>& seen) {
    err.clear();
    QString remoteName = remote;
    remoteName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const auto refused = [&] {
        return CorvaneError(QStringLiteral("Remote_GetFile"),
                            target.errorString() + QStringLiteral(": ") + target.fileName());
    };
    try {
        return runGetFile(remote, err, [&] {
            if (!target.isOpen() && !target.open(QIODevice::WriteOnly)) {
                throw refused();
            }
            if (!fetchBlocks(remoteName, target, &hash, err, false, false, false, nullptr, seen)) {
                target.remove();
                return false;
            }
            if (!target.flush()) {
                throw refused();
            }
            return true;
        });
    } catch (const CorvaneError&) {
        target.remove();
        throw;
    }
}

namespace {

using corvane::web::putFileFailure;

// Whether the web file `remote` holds exactly `length` bytes whose SHA-256 is `digest`: asked
// of the site after the last part of an upload failed, since the site may have stored that
// part and only its answer was lost. False too when the site cannot be read.
bool webFileHolds(const QString& remote, qint64 length, const QByteArray& digest, bool isSync) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 offset = 0;
    QString err;
    try {
        for (;;) {
            QByteArray block;
            bool gotData = false;
            if (!Remote_GetChunkFile(remote, block, err, offset, kDownloadBlockSize, gotData,
                                     isSync)) {
                return false;
            }
            if (!gotData || block.isEmpty()) {
                break;
            }
            offset += block.size();
            if (offset > length) {
                return false;
            }
            hash.addData(block);
        }
    } catch (const CorvaneError&) {
        return false;
    }
    return offset == length && hash.result() == digest;
}

// Sends the `length` bytes of `source` (named `what` in errors) as the web file `remote`, in
// parts of UploadPartSize(), each naming its offset, the whole length and the upload. Any
// failure ends in the upload's own failure text and error, except a last part the site
// answered with a failure, or refused as changed since `seen`, while it holds the whole file
// all the same (its answer to an earlier attempt was lost, or it refused after storing): the
// upload is stored, its time unknown (`answer` 0).
bool putParts(const QString& remote, QIODevice& source, qint64 length, const QString& what,
              QString& err, qint64& answer, bool isSync, bool noDB,
              const std::optional<WebFileVersion>& seen) {
    const QString upload = corvane::web::NewUploadName();
    QCryptographicHash sent(QCryptographicHash::Sha256);
    bool lastPartSent = false;
    bool answered = false;
    try {
        const qint64 partSize = UploadPartSize();
        QString opertype = QStringLiteral("new");
        qint64 offset = 0;
        do {
            const QByteArray part = source.read(std::min(partSize, length - offset));
            if (part.size() != std::min(partSize, length - offset)) {
                throw CorvaneError(QStringLiteral("Remote_PutFile"),
                                   source.errorString() + QStringLiteral(": ") + what);
            }
            sent.addData(part);
            lastPartSent = offset + part.size() == length;
            if (!Remote_PutChunkFile(remote, err, answer, part, opertype, isSync, noDB, offset,
                                     length, upload, &answered, seen)) {
                return false;
            }
            opertype = QStringLiteral("add");
            offset += part.size();
            if (offset < length) {
                KillPoint("upload-between-parts");
            }
        } while (offset < length);
        return true;
    } catch (const WebFileChanged&) {
        // The copy sent again after its answer was lost finds its own bytes under the name:
        // stored, not changed by another client.
        if (lastPartSent && webFileHolds(remote, length, sent.result(), isSync)) {
            err.clear();
            answer = 0;
            return true;
        }
        throw;
    } catch (const CorvaneError& error) {
        // A site that never answered is not asked again: it would only wait out the retries
        // a second time.
        if (lastPartSent && answered && webFileHolds(remote, length, sent.result(), isSync)) {
            err.clear();
            answer = 0;
            return true;
        }
        if (error.source == QStringLiteral("Supporto: Remote_PutFile:")) {
            throw;
        }
        if (err.isEmpty()) {
            err = error.description + QStringLiteral(" (") + QString::number(error.number) +
                  QLatin1Char(')');
        }
    } catch (const std::exception& error) {
        if (err.isEmpty()) {
            err = QString::fromLocal8Bit(error.what());
        }
    }
    putFileFailure(remote, err);
}

}  // namespace

bool Remote_PutFile(const QString& remote, const QString& local, QString& err, qint64& answer,
                    bool isSync, bool noDB, qint64 length,
                    const std::optional<WebFileVersion>& seen) {
    err.clear();
    QFile source(local);
    if (!QFileInfo(local).isFile()) {
        err = QStringLiteral("L'archivio non esiste : ") + local;
        putFileFailure(remote, err);
    }
    if (!source.open(QIODevice::ReadOnly)) {
        const CorvaneError error(QStringLiteral("Remote_PutFile"),
                                 source.errorString() + QStringLiteral(": ") + local);
        err = error.description + QStringLiteral(" (") + QString::number(error.number) +
              QLatin1Char(')');
        putFileFailure(remote, err);
    }
    return putParts(remote, source, length >= 0 ? length : source.size(), local, err, answer,
                    isSync, noDB, seen);
}

bool Remote_PutData(const QString& remote, const QByteArray& data, const QString& local,
                    QString& err, qint64& answer, const std::optional<WebFileVersion>& seen) {
    err.clear();
    QByteArray copy = data;
    QBuffer source(&copy);
    source.open(QIODevice::ReadOnly);
    return putParts(remote, source, copy.size(), local, err, answer, false, false, seen);
}
