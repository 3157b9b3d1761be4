#include "corvane/web/http_request.h"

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

HttpAnswer SendHttpRequest(const HttpRequest& request) {
    HttpAnswer answer;
    if (QCoreApplication::instance() == nullptr) {
        answer.failure = QStringLiteral("No application event loop");
        return answer;
    }
    const QUrl url(request.url);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        answer.failure = QStringLiteral("Invalid address: ") + request.url;
        answer.failureCode = static_cast<int>(QNetworkReply::ProtocolUnknownError);
        return answer;
    }

    // The reply is the attempt's request object: it, its connection and anything the site
    // tried to keep between requests end with this call.
    std::unique_ptr<QNetworkAccessManager> ownManager;
    QNetworkAccessManager* manager = sharedManager();
    if (manager == nullptr) {
        ownManager = std::make_unique<QNetworkAccessManager>();
        manager = ownManager.get();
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

    std::unique_ptr<QNetworkReply> owned;
    if (request.method == "GET") {
        owned.reset(manager->get(networkRequest));
    } else if (request.method == "POST") {
        owned.reset(manager->post(networkRequest, request.body.value_or(QByteArray())));
    } else {
        owned.reset(manager->sendCustomRequest(networkRequest, request.method,
                                               request.body.value_or(QByteArray())));
    }
    QNetworkReply* reply = owned.get();

    // The stall watch restarts with every byte that moves either way; the request watch
    // does not, and ends a request that goes on too long however it moves.
    HttpTimeLimit ended = HttpTimeLimit::None;
    if (!reply->isFinished()) {
        QEventLoop loop;
        QTimer stall;
        stall.setSingleShot(true);
        stall.setInterval(stallLimit);
        QObject::connect(&stall, &QTimer::timeout, reply, [&ended, reply] {
            ended = HttpTimeLimit::Stalled;
            reply->abort();
        });
        QTimer overall;
        overall.setSingleShot(true);
        overall.setInterval(requestLimit);
        QObject::connect(&overall, &QTimer::timeout, reply, [&ended, reply] {
            ended = HttpTimeLimit::Overrun;
            reply->abort();
        });
        overall.start();
        const auto progressed = [&stall] { stall.start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &stall, progressed);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &stall, progressed);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &stall, progressed);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        stall.start();
        if (!reply->isFinished()) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (ended != HttpTimeLimit::None) {
        answer.failure =
            ended == HttpTimeLimit::Stalled
                ? Tr("strhttp1", QStringLiteral("Nessuna risposta dal sito da %1 secondi"))
                      .arg(wholeSeconds(stallLimit))
                : Tr("strhttp3",
                     QStringLiteral("Il sito non ha finito di rispondere in %1 secondi"))
                      .arg(wholeSeconds(requestLimit));
        answer.failureCode = static_cast<int>(QNetworkReply::TimeoutError);
        answer.timeLimit = ended;
        return answer;
    }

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

}  // namespace corvane::web
