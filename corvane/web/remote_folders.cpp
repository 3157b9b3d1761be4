/*
 * Sends folder listings, folder creation and removal, and file deletions to the site's sync
 * scripts, and turns the answers into results, error texts and exceptions. A FolderOperation
 * describes one kind of request; folderCall sends it through the retry loop, hands a received
 * answer to a reader and throws when the reader rejects it. The conditional removals catch that
 * exception and return an enum value when the refusal is the expected one. The batch deletion and
 * the time-limited sync area deletion bypass folderCall, make one attempt and report through their
 * return value. The shared glngWebDatabase is set to 1 before any login fields are built from it.
 */
#include "corvane/web/remote_folders.h"

#include <QXmlStreamReader>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/web/answer_document.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/failure_text.h"
#include "corvane/web/web_file_version.h"

namespace corvane::web {
namespace {

// What sets the four operations apart.
struct FolderOperation {
    // The initialisers of this struct are positional, so a field inserted or moved here shifts
    // their values. The name is more than a label: failureText compares it with "Remote_MkDir" to
    // choose the wording of the exception.
    QString name;    // "Remote_Dir"
    QString script;  // "/sync/ls.php"
    QString field;   // "dir" or "file"
    // Stands before the answer's status text when the HTTP status is not 200.
    WebText httpError;
    // checkedAnswer puts this before the text that came instead of a response document with both
    // children.
    WebText invalidAnswer;
    WebText questionTitle;
    WebText failureText;  // the text of a failure that has none of its own
    // "DIR:" or "FILE:" when the failure text is extended with the path.
    QString pathLabel;
    // The path names a file of the account's sync area rather than of its file store.
    bool syncArea = false;
    // A listing of folders only (the web folder picker's tree).
    bool foldersOnly = false;
    // A folder to remove only when it holds nothing.
    bool onlyWhenEmpty = false;
    // A file whose name a folder takes in the same request.
    bool makeFolder = false;
};

// A listing of thousands of entries is read once, as a stream: only an answer whose
// document element is the response envelope needs reading as an answer document.
bool isResponseEnvelope(const QByteArray& body) {
    // Reading ends at the first start element, so the entries of a long listing are not parsed
    // here. A body that is empty, or malformed before its first element, reaches the end without
    // one and gives false.
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            return reader.qualifiedName() == QLatin1String("response");
        }
    }
    return false;
}

const WebText kWebError{"strmsg2", QStringLiteral("Errore Database Web :")};
const WebText kInvalid{"strmsg6", QStringLiteral("Risposta HTTP invalida:")};
const WebText kHttpFixed = Untranslated(QStringLiteral("Errore HTTP : "));

AttemptPolicy folderPolicy(const FolderOperation& operation) {
    return RetryingPolicy(
        WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
        operation.questionTitle);
}

// The operation's request for `path`, for web database 1; on the version `seen` only, where
// given.
HttpRequest folderRequest(const FolderOperation& operation, const QString& path,
                          const std::optional<WebFileVersion>& seen = std::nullopt) {
    // The login fields take glngWebDatabase as it is now, so callers set it first. An option that
    // is off is left out of the form; it is not sent as "0".
    FormBody form;
    form.login(glngWebDatabase).encoded(operation.field, path);
    if (operation.syncArea) {
        form.plain(QStringLiteral("IsSync"), QStringLiteral("1"));
    }
    if (operation.foldersOnly) {
        form.plain(QStringLiteral("show_only_dirs"), QStringLiteral("1"));
    }
    if (operation.onlyWhenEmpty) {
        form.plain(QStringLiteral("empty"), QStringLiteral("1"));
    }
    if (operation.makeFolder) {
        form.plain(QStringLiteral("make_folder"), QStringLiteral("1"));
    }
    AddVersionCondition(form, seen);
    return FormPost(ScriptUrl(operation.script), form.bytes());
}

// Sets glngWebDatabase to 1, then sends the operation's request for `path`.
AttemptResult sendFolderRequest(const FolderOperation& operation, const QString& path,
                                const std::optional<WebFileVersion>& seen) {
    // This comes before folderRequest because the login fields are built from it. The request is
    // built once, outside the lambda, so a retry sends the same form again.
    glngWebDatabase = 1;
    const HttpRequest request = folderRequest(operation, path, seen);
    AttemptLoop loop(folderPolicy(operation));
    return loop.run([&] { return SendHttpRequest(request); });
}

// Completes `err` as the operation reports a failure; returns the error's description.
QString failureText(const FolderOperation& operation, const QString& path, QString& err) {
    // For a removal of "a/b" that failed with "X", `err` becomes "Supporto: Remote_RmDir:X", a
    // line break and "DIR:a/b", and the description is the same text. An `err` still empty here
    // first takes the operation's own failure text.
    if (err.isEmpty()) {
        err = operation.failureText.translated();
    }
    const QString source = QStringLiteral("Supporto: ") + operation.name;
    QString description = err;
    if (!operation.pathLabel.isEmpty()) {
        err = source + QStringLiteral(":") + err + QStringLiteral("\r\n") + operation.pathLabel +
              path;
        description = err;
    } else if (operation.name == QLatin1String("Remote_MkDir")) {
        // A failed creation gets the source prefix in the thrown description alone; `err` keeps
        // the plain text. A listing has neither a label nor this name, so both texts stay equal
        // and unprefixed.
        description = source + QStringLiteral(":") + err;
    }
    return description;
}

[[noreturn]] void failureEnd(const FolderOperation& operation, const QString& path, QString& err) {
    // The text is completed before the throw because it also rewrites `err`, which the caller
    // reads after catching the exception.
    const QString description = failureText(operation, path, err);
    throw CorvaneError(QStringLiteral("Supporto: ") + operation.name, description);
}

// The checks common to create, remove and delete: a response document with both children
// and a numeric number. Returns the document when the checks pass, else sets `err`.
std::optional<AnswerDocument> checkedAnswer(const FolderOperation& operation,
                                            const HttpAnswer& answer, const WebText& invalidCode,
                                            QString& err) {
    // The status is checked before the body is parsed, so an error page sent with another status
    // is reported by its status text and not quoted.
    if (answer.status != 200) {
        err = operation.httpError.translated() + answer.statusText;
        return std::nullopt;
    }
    AnswerDocument document = ParseAnswerDocument(answer.body);
    // A body that is not the site's answer (an empty page, a proxy's or the server's error
    // page) is never taken for success.
    if (!document.hasResponse || !document.hasBothChildren()) {
        err = operation.invalidAnswer.translated() + document.defaultText;
        return std::nullopt;
    }
    // `number` may be dereferenced because hasBothChildren has passed above. A nonzero number
    // passes this check too: whether it means success is for the calling reader to decide.
    if (!IsNumericText(*document.number)) {
        err = invalidCode.translated() + *document.number;
        return std::nullopt;
    }
    return document;
}

// Sends the operation's request for `path` and hands a received answer to `read`, which
// returns true when the answer says the operation succeeded (else it sets `err`). A request
// stopped by the run flag returns false; every failure ends in failureEnd.
template <typename Read>
bool folderCall(const FolderOperation& operation, const QString& path, QString& err,
                const std::optional<WebFileVersion>& seen, Read read) {
    // Cleared first for two reasons: a stopped call must return with `err` empty, and failureText
    // takes a non-empty `err` as the reader's own message.
    err.clear();
    try {
        const AttemptResult sent = sendFolderRequest(operation, path, seen);
        if (sent.end == AttemptEnd::Stopped) {
            return false;
        }
        // `read` runs on a received answer and not otherwise. When it returns false, control falls
        // through to failureEnd with the text that `read` left in `err`.
        if (sent.end == AttemptEnd::Answered && read(sent.answer)) {
            return true;
        }
        if (sent.end == AttemptEnd::GaveUp) {
            err = GaveUpText(sent.answer, operation.failureText.translated());
        }
    } catch (const std::exception&) {
        // Any other error ends the call like a failed request.
    }
    // This stands outside the try block so that its CorvaneError reaches the caller instead of
    // ending in the handler above. An exception caught there before any text was set leaves `err`
    // empty, and the operation's failure text is used.
    failureEnd(operation, path, err);
}

// For operations that put no version condition on the request.
template <typename Read>
bool folderCall(const FolderOperation& operation, const QString& path, QString& err, Read read) {
    return folderCall(operation, path, err, std::nullopt, read);
}

// `number`, where given, receives the number of an answer that is no success.
bool simpleOperation(const FolderOperation& operation, const WebText& invalidCode,
                     const QString& path, QString& err, double* refusal = nullptr,
                     const std::optional<WebFileVersion>& seen = std::nullopt) {
    // Success is the number 0 alone. With any other number the site's description goes into `err`,
    // the reader returns false and folderCall throws, so a plain false from this function means
    // the run flag stopped the retries.
    return folderCall(operation, path, err, seen, [&](const HttpAnswer& answer) {
        if (const auto document = checkedAnswer(operation, answer, invalidCode, err)) {
            double number = 0;
            // checkedAnswer has already found the text numeric, so the result of this conversion
            // needs no test.
            IsNumericText(*document->number, &number);
            if (number == 0) {
                return true;
            }
            // The number goes out through a pointer because the exception that follows carries
            // only texts. It is written for a well-formed refusal; after an HTTP error or an
            // unreadable answer the caller's variable keeps its starting value.
            if (refusal != nullptr) {
                *refusal = number;
            }
            err = kWebError.translated() + *document->description;
        }
        return false;
    });
}

}  // namespace
}  // namespace corvane::web

using corvane::web::FolderOperation;

namespace {

bool listFolder(const corvane::web::FolderOperation& operation, const QString& dir, WebListing& rs,
                QString& err) {
    using namespace corvane::web;
    // A listing does not go through checkedAnswer, since its successful answer is not a response
    // envelope. The envelope arrives here as the site's way of refusing.
    return folderCall(operation, dir, err, [&](const HttpAnswer& answer) {
        if (answer.status != 200) {
            err = operation.httpError.translated() + answer.statusText;
            return false;
        }
        if (isResponseEnvelope(answer.body)) {
            const AnswerDocument document = ParseAnswerDocument(answer.body);
            if (document.hasResponse) {
                // With both children present the site's description explains the refusal;
                // otherwise the document's default text is quoted as an invalid answer.
                err = document.hasBothChildren() ? kWebError.translated() + *document.description
                                                 : kInvalid.translated() + document.defaultText;
                return false;
            }
        }
        // A listing that cannot be read sets no text here, so `err` stays empty and failureText
        // supplies the operation's own.
        return rs.read(answer.body);
    });
}

corvane::web::FolderOperation listOperation(bool foldersOnly) {
    using namespace corvane::web;
    // The last three values are positional: an empty path label, which keeps the folder out of the
    // error text, then syncArea off, then foldersOnly.
    return FolderOperation{QStringLiteral("Remote_Dir"),
                           QStringLiteral("/sync/ls.php"),
                           QStringLiteral("dir"),
                           WebText{"strmsg5", QStringLiteral("Errore HTTP")},
                           kInvalid,
                           Untranslated(QStringLiteral("Errore HTTP")),
                           WebText{"strmsg5", QStringLiteral("Errore HTTP")},
                           QString(),
                           false,
                           foldersOnly};
}

}  // namespace

bool Remote_Dir(const QString& dir, WebListing& rs, QString& err) {
    // Built on the first call and kept. Remote_DirFolders holds a separate one because the
    // folders-only flag is part of the operation.
    static const corvane::web::FolderOperation operation = listOperation(false);
    return listFolder(operation, dir, rs, err);
}

bool Remote_DirFolders(const QString& dir, WebListing& rs, QString& err) {
    static const corvane::web::FolderOperation operation = listOperation(true);
    return listFolder(operation, dir, rs, err);
}

bool Remote_MkDir(const QString& dir, QString& err, qint64& number) {
    using namespace corvane::web;
    static const FolderOperation operation{
        QStringLiteral("Remote_MkDir"),
        QStringLiteral("/sync/mkdir.php"),
        QStringLiteral("dir"),
        kHttpFixed,
        kInvalid,
        WebText{"strmsg15", QStringLiteral("Errore HTTP")},
        WebText{"strmsg5", QStringLiteral("Errore riquesta HTTP")},
        QString()};
    // The description has two meanings here: with number 0 it is the value handed back to the
    // caller, with any other number it is the site's error text. That is why simpleOperation
    // cannot serve this call.
    return folderCall(operation, dir, err, [&](const HttpAnswer& answer) {
        const auto document = checkedAnswer(operation, answer, kInvalid, err);
        if (!document) {
            return false;
        }
        double code = 0;
        IsNumericText(*document->number, &code);
        double value = 0;
        if (code != 0) {
            err = WebText{"strmsg2", QStringLiteral("Errore Database Web : ")}.translated() +
                  *document->description;
            return false;
        }
        // An answer with number 0 and description "1234" sets `number` to 1234. With a description
        // that is not numeric the creation is reported as failed, although the site answered 0.
        if (!IsNumericText(*document->description, &value)) {
            err = WebText{"strmsg12",
                          QStringLiteral("Risposta HTTP invalida - Descrizione invalida di "
                                         "errore 0(ok) (dovrebbe essere int4) =")}
                      .translated() +
                  *document->description;
            return false;
        }
        // The one place `number` is written, so after a failure or a stop it still holds the
        // caller's value.
        number = WholeNumber(value);
        return true;
    });
}

namespace {

corvane::web::FolderOperation removeOperation(bool onlyWhenEmpty) {
    using namespace corvane::web;
    FolderOperation operation{QStringLiteral("Remote_RmDir"),
                              QStringLiteral("/sync/rmdir.php"),
                              QStringLiteral("dir"),
                              kHttpFixed,
                              kInvalid,
                              Untranslated(QStringLiteral("Errore HTTP")),
                              WebText{"strmsg5", QStringLiteral("Errore HTTP")},
                              QStringLiteral("DIR:")};
    // Set by name because the positional list above ends at the path label; syncArea and
    // foldersOnly, which lie between, keep their default of false.
    operation.onlyWhenEmpty = onlyWhenEmpty;
    return operation;
}

const corvane::web::WebText kRemoveInvalidCode{
    "strmsg13", QStringLiteral("Risposta HTTP invalida - Codice di errore non valido = ")};

// The site's answer number for a folder that holds something.
constexpr double kNotEmpty = 6;

}  // namespace

bool Remote_RmDir(const QString& dir, QString& err) {
    static const corvane::web::FolderOperation operation = removeOperation(false);
    return corvane::web::simpleOperation(operation, kRemoveInvalidCode, dir, err);
}

// When the site answers 6, simpleOperation stores 6 in `refusal` and folderCall throws; the
// handler below recognises the number and returns NotEmpty with `err` cleared.
EmptyFolderRemoval Remote_RmDirIfEmpty(const QString& dir, QString& err) {
    static const corvane::web::FolderOperation operation = removeOperation(true);
    double refusal = 0;
    try {
        // A false result without an exception can only come from the run flag, hence Stopped.
        return corvane::web::simpleOperation(operation, kRemoveInvalidCode, dir, err, &refusal)
                   ? EmptyFolderRemoval::Removed
                   : EmptyFolderRemoval::Stopped;
    } catch (const CorvaneError&) {
        // `refusal` is still 0 after an HTTP error, an unreadable answer or a request that was
        // given up, so those failures go on to the rethrow with their text left in `err`.
        if (refusal == kNotEmpty) {
            err.clear();
            return EmptyFolderRemoval::NotEmpty;
        }
        throw;
    }
}

namespace {

corvane::web::FolderOperation unlinkOperation(bool syncArea, bool makeFolder = false) {
    using namespace corvane::web;
    FolderOperation operation{QStringLiteral("Remote_Unlink"),
                              QStringLiteral("/sync/unlink.php"),
                              QStringLiteral("file"),
                              WebText{"strmsg5", QStringLiteral("Errore HTTP")},
                              Untranslated(QStringLiteral("Risposta HTTP invalida : ")),
                              WebText{"strmsg5", QStringLiteral("Errore HTTP")},
                              WebText{"strmsg5", QStringLiteral("Errore HTTP")},
                              QStringLiteral("FILE:"),
                              syncArea};
    // Set by name because foldersOnly and onlyWhenEmpty lie between syncArea, the last positional
    // value, and this field.
    operation.makeFolder = makeFolder;
    return operation;
}

const corvane::web::WebText kUnlinkInvalidCode{
    "strmsg13", QStringLiteral("Risposta HTTP invalida - Codice di errore invalido =")};

}  // namespace

bool Remote_Unlink(const QString& file, QString& err) {
    static const corvane::web::FolderOperation operation = unlinkOperation(false);
    return corvane::web::simpleOperation(operation, kUnlinkInvalidCode, file, err);
}

WebFileDeletion Remote_UnlinkIfUnchanged(const QString& file,
                                         const std::optional<WebFileVersion>& seen, QString& err,
                                         bool makeFolder) {
    // Two statics are needed because a static is initialised once: a single one built from
    // `makeFolder` would keep the value of the first call for all later ones.
    static const corvane::web::FolderOperation deletion = unlinkOperation(false);
    static const corvane::web::FolderOperation replacement = unlinkOperation(false, true);
    const corvane::web::FolderOperation& operation = makeFolder ? replacement : deletion;
    double refusal = 0;
    try {
        return corvane::web::simpleOperation(operation, kUnlinkInvalidCode, file, err, &refusal,
                                             seen)
                   ? WebFileDeletion::Deleted
                   : WebFileDeletion::Stopped;
    } catch (const CorvaneError&) {
        // Without `seen` no version was asked for, so the same number is then an ordinary refusal
        // and is thrown on.
        if (seen && refusal == corvane::web::kChangedSinceListed) {
            err.clear();
            return WebFileDeletion::Changed;
        }
        throw;
    }
}

// The request goes straight to SendHttpRequest without an AttemptLoop, which is what makes it a
// single attempt. Keeping to kMostFilesDeletedAtOnce is up to the caller, as the size is not
// checked here.
WebFilesDeletion Remote_UnlinkManyIfUnchanged(const std::vector<WebFileToDelete>& files) {
    using namespace corvane::web;
    constexpr int kNotOffered = 404;
    glngWebDatabase = 1;
    FormBody form;
    form.login(glngWebDatabase).plain(QStringLiteral("count"), QString::number(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The index ties a file to its version condition: the first file is sent as "file_0", the
        // second as "file_1", and the same suffix is passed on for the condition.
        const QString suffix = QStringLiteral("_") + QString::number(i);
        form.encoded(QStringLiteral("file") + suffix, files[i].file);
        AddVersionCondition(form, files[i].seen, suffix);
    }
    // Starts out as Failed with no answers, so the early returns below that change nothing report
    // that outcome.
    WebFilesDeletion deletion;
    const HttpAnswer answer =
        SendHttpRequest(FormPost(ScriptUrl(QStringLiteral("/sync/unlink_many.php")), form.bytes()));
    // Tested before the general status check, which would otherwise turn the 404 of a site without
    // this script into Failed.
    if (answer.answered && answer.status == kNotOffered) {
        deletion.end = WebFilesDeletion::End::NotOffered;
        return deletion;
    }
    if (!answer.answered || answer.status != 200) {
        return deletion;
    }
    const AnswerDocument document = ParseAnswerDocument(answer.body);
    // The number is compared as text, so "0" is accepted but "00" is not. It concerns the request
    // as a whole; the outcome of the single files is in the description.
    if (!document.hasResponse || !document.hasBothChildren() || *document.number != u"0") {
        return deletion;
    }
    // The number of files asked for is passed along for parsing the answers. Without a parsed
    // result the outcome stays Failed.
    if (auto answers = ParseDeletionAnswers(*document.description, files.size())) {
        deletion.end = WebFilesDeletion::End::Answered;
        deletion.answers = std::move(*answers);
    }
    return deletion;
}

bool Remote_UnlinkSyncFile(const QString& file, QString& err) {
    // Differs from Remote_Unlink by the extra field IsSync=1. The operation's name is the same, so
    // a failure is reported under "Remote_Unlink" here too.
    static const corvane::web::FolderOperation operation = unlinkOperation(true);
    return corvane::web::simpleOperation(operation, kUnlinkInvalidCode, file, err);
}

SyncFileDeletion DeleteSyncAreaFile(const QString& file, std::chrono::milliseconds limit,
                                    QString& err) {
    using namespace corvane::web;
    // The site's answer number for a file it does not have.
    constexpr double kNotFound = 3;
    static const FolderOperation operation = unlinkOperation(true);
    // Deleted and Gone return with `err` still empty; Failed fills it.
    err.clear();
    glngWebDatabase = 1;
    // Request and checks are shared with the other deletions, but folderCall is not used because
    // it would retry and throw.
    HttpRequest request = folderRequest(operation, file);
    request.timeLimit = limit;
    const HttpAnswer answer = SendHttpRequest(request);
    if (!answer.answered) {
        err = GaveUpText(answer, operation.failureText.translated());
    } else if (const auto document = checkedAnswer(operation, answer, kUnlinkInvalidCode, err)) {
        double number = 0;
        IsNumericText(*document->number, &number);
        if (number == 0) {
            return SyncFileDeletion::Deleted;
        }
        // A file the site does not have is a result of its own here, whereas Remote_UnlinkSyncFile
        // throws for the same number.
        if (number == kNotFound) {
            return SyncFileDeletion::Gone;
        }
        err = kWebError.translated() + *document->description;
    }
    // Called for its effect on `err`, which gains the source and the "FILE:" line; the returned
    // description is needed only for an exception.
    failureText(operation, file, err);
    return SyncFileDeletion::Failed;
}
