/*
 * Posts a form body to a script of the site through the retry loop and returns the answer's bytes
 * only for status 200. Every other end gives nullopt and writes a text to `error`, which must then
 * point to a string.
 */
#include "corvane/web/product_request.h"

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"

std::optional<QByteArray> PostProductRequest(const QString& path, const QByteArray& body,
                                             QString* error) {
    using namespace corvane::web;
    AttemptPolicy policy =
        RetryingPolicy(WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
                       WebText{"strmsg5", QStringLiteral("Errore HTTP")});
    policy.sendStatus = WebText{"strmsg1", QStringLiteral("Invia richiesta HTTP")};
    AttemptLoop loop(policy);
    const QString url = ScriptUrl(path);
    const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
    const QString httpError =
        TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                        QStringLiteral("strmsg5"), QStringLiteral("Errore HTTP"));
    // Being answered is not enough: a 404 also counts as an answer, and its status text is added
    // to the error. Giving up or being stopped leaves the general text alone.
    if (result.end == AttemptEnd::Answered && result.answer.status == 200) {
        return result.answer.body;
    }
    *error = result.end == AttemptEnd::Answered ? httpError + result.answer.statusText : httpError;
    SetStatusBar(QString(), 0);
    return std::nullopt;
}
