/*
 * Keeps a list of posts on their way and pairs each with the callback that receives its outcome.
 * Adding a file first makes room by settling uploads that have ended, then either reports failure
 * at once through the callback or starts a request and stores it. finish() settles until the list
 * is empty, so a caller that needs every outcome must call it before the object goes. Callbacks
 * run inside these calls, on the caller's stack.
 */
#include "corvane/web/concurrent_uploads.h"

#include <QFile>
#include <algorithm>

#include "corvane/shared/encoding64.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/web/envelope.h"
#include "corvane/web/file_parts.h"
#include "corvane/web/http_request.h"
#include "corvane/web/remote_files.h"

using corvane::web::PendingHttpRequest;

struct ConcurrentUploads::Upload {
    PendingHttpRequest request;
    Done done;
};

// A limit below 1 is raised to 1: with 0, waitForRoom() would keep settling an empty list and
// never return.
ConcurrentUploads::ConcurrentUploads(int inFlight) : inFlight_(std::max(inFlight, 1)) {}

ConcurrentUploads::~ConcurrentUploads() = default;

bool ConcurrentUploads::Takes(qint64 size) {
    return size <= UploadPartSize();
}

void ConcurrentUploads::add(const QString& remote, const QString& local, Done done) {
    // Making room before the file is opened means its bytes are read only when they can leave; the
    // wait in the overload called at the end then finds room at once.
    waitForRoom();
    QFile source(local);
    if (!gblnAppRunning || !source.open(QIODevice::ReadOnly) || !Takes(source.size())) {
        done(false, 0);
        return;
    }
    QByteArray data = source.readAll();
    // A read error shows only as fewer bytes than the file's size, so the two are compared before
    // anything is sent.
    if (data.size() != source.size()) {
        done(false, 0);
        return;
    }
    add(remote, std::move(data), std::move(done));
}

void ConcurrentUploads::add(const QString& remote, QByteArray data, Done done) {
    add(remote, std::move(data), std::nullopt, std::move(done));
}

void ConcurrentUploads::add(const QString& remote, QByteArray data,
                            const std::optional<WebFileVersion>& seen, Done done) {
    using namespace corvane::web;
    waitForRoom();
    // Tested after the wait, because the run flag may have been cleared while earlier uploads were
    // being settled.
    if (!gblnAppRunning || !Takes(data.size())) {
        done(false, 0);
        return;
    }
    QByteArray base64;
    try {
        if (!data.isEmpty()) {
            Encoding64().EncodeB64(data, base64);
        }
    } catch (const CorvaneError&) {
        done(false, 0);
        return;
    }
    const QByteArray body =
        PutPartBody(remote, QStringLiteral("new"), false, 0, data.size(), base64,
                    WebLogin::current(glngWebDatabase), NewUploadName(), seen);
    ProcessPendingEvents();
    KillPoint();
    // Constructing the PendingHttpRequest already starts the post, so the upload counts against
    // the limit from here on.
    uploads_.push_back(std::make_unique<Upload>(
        Upload{PendingHttpRequest(FormPost(ScriptUrl(QStringLiteral("/sync/putfile.php")), body)),
               std::move(done)}));
}

void ConcurrentUploads::waitForRoom() {
    while (static_cast<int>(uploads_.size()) >= inFlight_) {
        settleOne();
    }
}

void ConcurrentUploads::finish() {
    while (!uploads_.empty()) {
        settleOne();
    }
}

// One call may free several places: with four uploads on their way and two of them ended, both
// leave the list and both callbacks run, in the order the files were added.
void ConcurrentUploads::settleOne() {
    using namespace corvane::web;
    std::vector<const PendingHttpRequest*> pending;
    pending.reserve(uploads_.size());
    for (const auto& upload : uploads_) {
        pending.push_back(&upload->request);
    }
    WaitForAnyHttpRequest(pending);
    // The ended ones leave the list before any Done runs: one that throws leaves the others
    // to the destructor, as a stopped run would.
    std::vector<std::unique_ptr<Upload>> ended;
    std::erase_if(uploads_, [&ended](std::unique_ptr<Upload>& upload) {
        if (!upload->request.finished()) {
            return false;
        }
        ended.push_back(std::move(upload));
        return true;
    });
    for (const auto& upload : ended) {
        KillPoint("small-upload-stored");  // its answer is not read yet
        qint64 stored = 0;
        QString err;
        const bool sent = ReadPartAnswer(upload->request.answer(), stored, err);
        // A failed upload hands back 0, and the text in err goes no further.
        upload->done(sent, sent ? stored : 0);
    }
}
