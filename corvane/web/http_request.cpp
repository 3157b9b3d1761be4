#include "corvane/web/http_request.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace corvane::web {
namespace {

// Errors of the network layer itself (connection, name look-up, time-out, proxy): the
// request did not get through, whatever the server may have started to answer.
bool isTransportError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return code >= 1 && code <= 199;
}

}  // namespace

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

    // The manager is the attempt's request object: it and its reply end with this call.
    QNetworkAccessManager manager;
    QNetworkRequest networkRequest(url);
    if (request.formHeader) {
        networkRequest.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    }
    networkRequest.setTransferTimeout(kHttpInactivityTimeoutMs);

    QNetworkReply* reply = nullptr;
    if (request.method == "GET") {
        reply = manager.get(networkRequest);
    } else if (request.method == "POST") {
        reply = manager.post(networkRequest, request.body.value_or(QByteArray()));
    } else {
        reply = manager.sendCustomRequest(networkRequest, request.method,
                                          request.body.value_or(QByteArray()));
    }

    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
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
