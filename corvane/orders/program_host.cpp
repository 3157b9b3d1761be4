/*
 * Implements the host interface that the import library calls back into, forwarding each request
 * to the program's own HTTP, database, message and log functions. The one state it keeps is a map
 * of open connections keyed by connection string, which live as long as the host does.
 */
#include "corvane/orders/program_host.h"

#include <QEventLoop>
#include <QTimer>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/http_request.h"
#include "platform/ado/connection.h"

// Defined here because the header only forward-declares Connection, and destroying the map's
// unique_ptr values needs the complete type.
ProgramHost::ProgramHost() = default;
ProgramHost::~ProgramHost() = default;

util::HttpAnswer ProgramHost::post(const QString& url, const QByteArray& body) {
    corvane::web::HttpRequest request;
    request.url = url;
    request.body = body;
    const corvane::web::HttpAnswer answer = corvane::web::SendHttpRequest(request);
    return {answer.answered, answer.status, answer.statusText, answer.body};
}

QSqlDatabase ProgramHost::openDatabase(const QString& connectionString, QString& error) {
    // The lookup inserts an empty slot for a new string. A failed open erases it again, so the
    // next call tries afresh, and `connection` must not be used after that erase.
    auto& connection = connections_[connectionString];
    if (!connection) {
        auto opened = std::make_unique<platform::ado::Connection>();
        if (!opened->Open(connectionString)) {
            error = opened->LastError();
            connections_.erase(connectionString);
            return {};
        }
        connection = std::move(opened);
    }
    return connection->Database();
}

void ProgramHost::processEvents() {
    corvane::web::ProcessPendingEvents();
}

void ProgramHost::message(const QString& text, int style, const QString& title) {
    ShowMessage(text, style, title);
}

bool ProgramHost::askYesNo(const QString& text, const QString&) {
    return AskYesNo(text, 32);
}

void ProgramHost::log(const QString& text) {
    WriteLog(text);
}

void ProgramHost::pause() {
    QEventLoop wait;
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    // Events go on being handled during the five seconds, but user input is held back.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}
