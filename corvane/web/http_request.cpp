#include "corvane/web/http_request.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

#include "corvane/web/web_texts.h"

namespace corvane::web {
namespace {

std::chrono::milliseconds stallLimit = kHttpStallLimit;
std::chrono::milliseconds requestLimit = kHttpRequestLimit;

qint64 wholeSeconds(std::chrono::milliseconds limit) {
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return seconds > 0 ? seconds : 1;
}

// Errors of the network layer itself (connection, name look-up, time-out, proxy): the
// request did not get through, whatever the server may have started to answer.
bool isTransportError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return code >= 1 && code <= 199;
}

// A manager of its own for every request would start a thread and its set-up each time,
// which costs more than a small request itself (a folder sync sends one per file). The
// program's thread keeps one for its life instead; what a request carries is unchanged:
// it asks for a connection of its own, closed with its answer, and no cookie is kept.
QNetworkAccessManager* sharedManager() {
    static QPointer<QNetworkAccessManager> manager;
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() != application->thread()) {
        return nullptr;
    }
    if (manager.isNull()) {
        // Owned by the application, so that it goes before the application does.
        manager = new QNetworkAccessManager(application);
    }
    return manager;
}

}  // namespace

std::chrono::milliseconds HttpStallLimit() {
    return stallLimit;
}

void SetHttpStallLimit(std::chrono::milliseconds limit) {
    stallLimit = limit;
}

std::chrono::milliseconds HttpRequestLimit() {
    return requestLimit;
}

void SetHttpRequestLimit(std::chrono::milliseconds limit) {
    requestLimit = limit;
}

void ProcessPendingEvents() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// The request object of one attempt: its reply, the two watches on it and, on a thread
// other than the program's, a manager of its own.
struct PendingHttpRequest::State {
    std::unique_ptr<QNetworkAccessManager> ownManager;
    std::unique_ptr<QNetworkReply> reply;
    // The stall watch restarts with every byte that moves either way; the request watch
    // does not, and ends a request that goes on too long however it moves.
    QTimer stall;
    QTimer overall;
    HttpTimeLimit ended = HttpTimeLimit::None;
    // The answer of a request that could not even be started.
    std::optional<HttpAnswer> refused;
};

PendingHttpRequest::PendingHttpRequest(const HttpRequest& request)
    : state_(std::make_unique<State>()) {
    HttpAnswer refused;
    if (QCoreApplication::instance() == nullptr) {
        refused.failure = QStringLiteral("No application event loop");
        state_->refused = refused;
        return;
    }
    const QUrl url(request.url);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        refused.failure = QStringLiteral("Invalid address: ") + request.url;
        refused.failureCode = static_cast<int>(QNetworkReply::ProtocolUnknownError);
        state_->refused = refused;
        return;
    }

    // The reply is the attempt's request object: it, its connection and anything the site
    // tried to keep between requests end with it.
    QNetworkAccessManager* manager = sharedManager();
    if (manager == nullptr) {
        state_->ownManager = std::make_unique<QNetworkAccessManager>();
        manager = state_->ownManager.get();
    }
    QNetworkRequest networkRequest(url);
    if (request.formHeader) {
        networkRequest.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    }
    networkRequest.setRawHeader("Connection", "close");
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                                QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                                QNetworkRequest::Manual);
    if (request.method == "GET") {
        state_->reply.reset(manager->get(networkRequest));
    } else if (request.method == "POST") {
        state_->reply.reset(manager->post(networkRequest, request.body.value_or(QByteArray())));
    } else {
        state_->reply.reset(manager->sendCustomRequest(networkRequest, request.method,
                                                       request.body.value_or(QByteArray())));
    }

    QNetworkReply* reply = state_->reply.get();
    State* state = state_.get();
    state->stall.setSingleShot(true);
    // A request's own limit shortens both watches.
    const auto capped = [&request](std::chrono::milliseconds limit) {
        return request.timeLimit ? std::min(limit, *request.timeLimit) : limit;
    };
    state->stall.setInterval(capped(stallLimit));
    QObject::connect(&state->stall, &QTimer::timeout, reply, [state, reply] {
        state->ended = HttpTimeLimit::Stalled;
        reply->abort();
    });
    state->overall.setSingleShot(true);
    state->overall.setInterval(capped(requestLimit));
    QObject::connect(&state->overall, &QTimer::timeout, reply, [state, reply] {
        state->ended = HttpTimeLimit::Overrun;
        reply->abort();
    });
    const auto progressed = [state] { state->stall.start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &state->stall, progressed);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &state->stall, progressed);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &state->stall, progressed);
    QObject::connect(reply, &QNetworkReply::finished, &state->stall, [state] {
        state->stall.stop();
        state->overall.stop();
    });
    if (!reply->isFinished()) {
        state->overall.start();
        state->stall.start();
    }
}

PendingHttpRequest::~PendingHttpRequest() = default;
PendingHttpRequest::PendingHttpRequest(PendingHttpRequest&&) noexcept = default;
PendingHttpRequest& PendingHttpRequest::operator=(PendingHttpRequest&&) noexcept = default;

bool PendingHttpRequest::finished() const {
    return state_->refused.has_value() || state_->reply->isFinished();
}

HttpAnswer PendingHttpRequest::answer() const {
    if (state_->refused) {
        return *state_->refused;
    }
    HttpAnswer answer;
    if (state_->ended != HttpTimeLimit::None) {
        answer.failure =
            state_->ended == HttpTimeLimit::Stalled
                ? Tr("strhttp1", QStringLiteral("Nessuna risposta dal sito da %1 secondi"))
                      .arg(wholeSeconds(state_->stall.intervalAsDuration()))
                : Tr("strhttp3",
                     QStringLiteral("Il sito non ha finito di rispondere in %1 secondi"))
                      .arg(wholeSeconds(state_->overall.intervalAsDuration()));
        answer.failureCode = static_cast<int>(QNetworkReply::TimeoutError);
        answer.timeLimit = state_->ended;
        return answer;
    }
    QNetworkReply* reply = state_->reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(reply->error())) {
        answer.failure = reply->errorString();
        answer.failureCode = static_cast<int>(reply->error());
        return answer;
    }
    answer.answered = true;
    answer.status = status.toInt();
    answer.statusText = QString::fromLatin1(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    answer.body = reply->readAll();
    return answer;
}

void WaitForAnyHttpRequest(const std::vector<const PendingHttpRequest*>& requests) {
    QEventLoop loop;
    for (const PendingHttpRequest* request : requests) {
        if (request->finished()) {
            return;
        }
        QObject::connect(request->state_->reply.get(), &QNetworkReply::finished, &loop,
                         &QEventLoop::quit);
    }
    if (!requests.empty()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

HttpAnswer SendHttpRequest(const HttpRequest& request) {
    const PendingHttpRequest pending(request);
    WaitForAnyHttpRequest({&pending});
    return pending.answer();
}

}  // namespace corvane::web
