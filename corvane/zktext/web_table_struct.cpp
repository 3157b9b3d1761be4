/*
 * Asks the site for a table's structure or its contact series and turns the answer into a list or
 * an error text for the operator. Both requests go through post(), which deals with transport and
 * HTTP status, so the parsers see only the body of a 200 answer. Each step that fails sets the
 * error itself, and the callers pass the nullopt on.
 */
#include "corvane/zktext/web_table_struct.h"

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"

namespace {

QString supportText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QLatin1String(key), italian);
}

QString httpError() {
    return supportText("strmsg5", QStringLiteral("Errore HTTP"));
}

// One request with the retry loop of the web client; the body of a 200 answer, else nullopt.
std::optional<QByteArray> post(const QString& script, const QByteArray& body, QString& error) {
    using namespace corvane::web;
    AttemptPolicy policy =
        RetryingPolicy(WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
                       WebText{"strmsg5", QStringLiteral("Errore HTTP")});
    policy.sendStatus = WebText{"strmsg1", QStringLiteral("Invia richiesta HTTP")};
    AttemptLoop loop(policy);
    const QString url = ScriptUrl(script);
    // The lambda builds a fresh request from the same address and body for each attempt.
    const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
    if (result.end != AttemptEnd::Answered) {
        error = httpError();
        SetStatusBar(QString(), 0);
        return std::nullopt;
    }
    // Any other status counts as a failure though the site answered, and its number is added, as
    // in "Errore HTTP 404".
    if (result.answer.status != 200) {
        error = httpError() + u' ' + QString::number(result.answer.status);
        SetStatusBar(QString(), 0);
        return std::nullopt;
    }
    return result.answer.body;
}

}  // namespace

std::optional<QList<WebTableField>> ParseWebTableStruct(const QByteArray& body, QString& error) {
    const WebTableAnswer answer = ReadWebTableAnswer(body);
    // Each fault sets its text and leaves the switch for the shared nullopt; only None returns
    // fields.
    switch (answer.fault) {
        case StructFault::None:
            return answer.fields;
        case StructFault::NotAnAnswer:
            error =
                supportText("strmsg6", QStringLiteral("Risposta HTTP invalida:")) + answer.detail;
            break;
        case StructFault::NoColumn:
            error = supportText("strmsg2", QStringLiteral("Errore database WEB :")) + answer.detail;
            break;
        // One such name refuses the whole structure. Names that pass become column names in
        // CreateTxtSyncTables.
        case StructFault::OddName:
            error = supportText("strmsg2", QStringLiteral("Errore database WEB :")) +
                    QStringLiteral("invalid column name '") + answer.detail + u'\'';
            break;
    }
    return std::nullopt;
}

std::optional<QList<WebTableField>> GetWebTableStruct(int database, const QString& table,
                                                      QString& error) {
    const QByteArray body =
        corvane::web::FormBody().login(database).encoded(QStringLiteral("table"), table).bytes();
    const auto answer = post(QStringLiteral("/sync/zkGetTableStruct.php"), body, error);
    if (!answer) {
        return std::nullopt;
    }
    return ParseWebTableStruct(*answer, error);
}

std::optional<QList<ContactSeriesEntry>> GetContactSeries(int database, bool persons,
                                                          QString& error) {
    // The request is the same for companies and persons; the persons flag matters only when the
    // answer is parsed.
    const auto answer = post(QStringLiteral("/sync/zkContactSeries.php"),
                             corvane::web::FormBody().login(database).bytes(), error);
    if (!answer) {
        return std::nullopt;
    }
    auto series = ParseContactSeries(*answer, persons);
    // This tests whether parsing succeeded, not whether there are entries: an empty list is
    // returned as a valid result. On failure the message quotes at most the first 500 bytes of the
    // answer.
    if (!series) {
        error = supportText("strmsg6", QStringLiteral("Risposta HTTP invalida:")) +
                QString::fromUtf8(answer->left(500));
    }
    return series;
}
