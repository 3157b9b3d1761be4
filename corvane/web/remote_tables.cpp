/*
 * Sends the two table requests of a sync run, the publish and the fetch. Both entry points put the
 * login and the table name in a form body and the parts that depend on the sync in the script's
 * query string. runTableRequest then sends them through AttemptLoop and judges the answer with
 * CheckEnvelope. The globals glngWebDatabase, gstrSyncColumns, gstrRunExchangeFile and
 * gblnSilentMode shape the requests, so what a call sends depends on the state of the run as well
 * as on its arguments.
 */
#include "corvane/web/remote_tables.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/failure_text.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/web_globals.h"

namespace corvane::web {
namespace {

bool isContactsSync(const SyncWebRequest& spec) {
    return spec.ID_Specifica == QLatin1String("zk_contacts") ||
           spec.AliasSync == QLatin1String("zk_contacts");
}

// The run's exchange file (`exchange` when one is named) and, in an unattended run, for the
// publish, the run slot's work table.
void addSlotParts(QueryString& query, bool withWorkTable, const QString& exchange = {}) {
    // The first file that applies wins: the caller's own, then the run's, then, in an unattended
    // run alone, the default under the lower-cased SYNC_FOLDER. An attended run with neither of
    // the first two sends no second_param.
    if (!exchange.isEmpty()) {
        query.add(QStringLiteral("second_param"), exchange);
    } else if (!gstrRunExchangeFile.isEmpty()) {
        query.add(QStringLiteral("second_param"), gstrRunExchangeFile);
    } else if (gblnSilentMode) {
        query.add(QStringLiteral("second_param"),
                  SYNC_FOLDER.toLower() + QLatin1Char('/') + TMP_DB_FILE);
    }
    if (gblnSilentMode && withWorkTable) {
        QString workTable = TMP_TABLE_NAME;
        workTable.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        query.add(QStringLiteral("my_tmp"), workTable);
    }
}

QString publishUrl(const SyncWebRequest& spec, const QString& columns, bool isZK,
                   const QString& exchange) {
    QueryString query;
    // A blank column list leaves out the web-product parts as well, so isZK changes nothing then
    // and the query holds the slot parts alone.
    if (!columns.trimmed().isEmpty()) {
        query.add(QStringLiteral("sColumns"), columns);
        if (isZK) {
            query.add(QStringLiteral("zksync"), QStringLiteral("1"));
            if (isContactsSync(spec)) {
                query.add(QStringLiteral("c_serie"), spec.ContactsSerie);
                // Remote_Publish has already turned away a contacts sync whose kind is neither "C"
                // nor "P", so the else branch, which also names the parent series, is reached for
                // "P" alone.
                if (spec.TipoSerie == QLatin1String("C")) {
                    query.add(QStringLiteral("c_type"), QStringLiteral("company"));
                } else {
                    query.add(QStringLiteral("c_type"), QStringLiteral("person"));
                    query.add(QStringLiteral("c_compserie"), spec.ParentContactsSerie);
                    query.add(QStringLiteral("c_key"), spec.LinkFieldsParent);
                }
            }
        }
    }
    addSlotParts(query, true, exchange);
    return ScriptUrl(QStringLiteral("/sync/publish.php") + query.text());
}

QString fetchUrl(const SyncWebRequest& spec, bool isESync, short isZK) {
    QueryString query;
    if (isESync || isZK > 0) {
        // Cleans the global itself and not a copy, so gstrSyncColumns stays cleaned after the
        // request.
        CleanSyncColumns(gstrSyncColumns, spec.QuoteOpen, spec.QuoteClose);
        query.add(QStringLiteral("sColumns"), gstrSyncColumns);
        const bool zk = spec.IsZIDuru > 0;
        if (zk && isContactsSync(spec)) {
            query.add(QStringLiteral("c_serie"), spec.ContactsSerie);
            query.add(QStringLiteral("c_type"), spec.TipoSerie == QLatin1String("C")
                                                    ? QStringLiteral("company")
                                                    : QStringLiteral("person"));
        }
        addSlotParts(query, false);
        // A sync counts as contacts by its identifier or by its alias. The first test therefore
        // keeps sync_order away from a TBL_USERS sync whose alias is zk_contacts.
        if (zk && !isContactsSync(spec) &&
            spec.ID_Specifica.trimmed().toUpper() == QLatin1String("TBL_USERS")) {
            query.add(QStringLiteral("sync_order"), QString::number(spec.GeneralFlag));
        }
    } else {
        addSlotParts(query, false);
    }
    return ScriptUrl(QStringLiteral("/sync/getdata.php") + query.text());
}

AttemptPolicy tablePolicy() {
    AttemptPolicy policy =
        RetryingPolicy(WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
                       WebText{"strmsg5", QStringLiteral("Errore HTTP")});
    policy.sendStatus = WebText{"strmsg1", QStringLiteral("Invia richiesta HTTP")};
    return policy;
}

// The common way out of a failure. A reason already found is kept and the general HTTP error fills
// an empty one, because an empty text is how callers recognise a call ended by the run flag.
bool failureEnd(QString& err) {
    if (err.isEmpty()) {
        err = Tr("strmsg5", QStringLiteral("Errore HTTP"));
    }
    SetStatusBar(QString(), 0);
    return false;
}

// Runs the request; false with `err` set on failure, false with `err` empty when the run
// flag ended it.
bool runTableRequest(const QByteArray& body, const std::function<QString()>& url,
                     const QString& httpErrorDefault, QString& err) {
    AttemptLoop loop(tablePolicy());
    // The URL is built inside the lambda, so it follows the globals at the time of the send. The
    // body, with its login and database number, was fixed before the loop began.
    const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url(), body)); });
    // This end must not go through failureEnd, which would put an error text where the empty one
    // is the signal.
    if (result.end == AttemptEnd::Stopped) {
        err.clear();
        return false;
    }
    if (result.end == AttemptEnd::GaveUp) {
        err = GaveUpText(result.answer);
        return failureEnd(err);
    }
    const EnvelopeTexts texts{WebText{"strmsg5", httpErrorDefault},
                              WebText{"strmsg6", QStringLiteral("Risposta HTTP invalida:")},
                              WebText{"strmsg2", QStringLiteral("Errore Database Web :")}};
    if (CheckEnvelope(result.answer, texts, err) != EnvelopeVerdict::Success) {
        return failureEnd(err);
    }
    return true;
}

}  // namespace
}  // namespace corvane::web

// With a double quote as quote character, "code" ,  [name] first loses its quotes and brackets,
// then the blanks after the comma, then the one before it, and ends as code,name. Blanks inside a
// name stay.
void CleanSyncColumns(QString& columns, const QString& quoteOpen, const QString& quoteClose) {
    if (!quoteOpen.isEmpty()) {
        columns.remove(quoteOpen);
    }
    if (!quoteClose.isEmpty()) {
        columns.remove(quoteClose);
    }
    columns.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // One pass takes a single blank from behind each comma, so a comma followed by two blanks
    // needs a second pass.
    while (columns.contains(QLatin1String(", "))) {
        columns.replace(QLatin1String(", "), QLatin1String(","));
    }
    while (columns.contains(QLatin1String(" ,"))) {
        columns.replace(QLatin1String(" ,"), QLatin1String(","));
    }
}

bool Remote_Publish(const SyncWebRequest& spec, const QString& table, QString& err,
                    const QString& columns, bool isZK, const QString& exchange) {
    using namespace corvane::web;
    err.clear();
    try {
        const bool version5 = Remote_Version();
        FormBody body;
        // The publish goes to whatever database glngWebDatabase names at this moment. Unlike
        // Remote_GetData, this function does not set the number, so the caller must have done so.
        body.login(glngWebDatabase)
            .encoded(QStringLiteral("table"), QLatin1Char('`') + table + QLatin1Char('`'));
        if (version5) {
            body.plain(QStringLiteral("pervers5"), QStringLiteral("1"));
        }
        // A contacts sync of neither kind has no request to make; asking the site again
        // and again would not change that.
        if (isZK && !columns.trimmed().isEmpty() && isContactsSync(spec) &&
            spec.TipoSerie != QLatin1String("C") && spec.TipoSerie != QLatin1String("P")) {
            return failureEnd(err);
        }
        return runTableRequest(
            body.bytes(), [&] { return publishUrl(spec, columns, isZK, exchange); },
            QStringLiteral("Errore HTTP"), err);
    } catch (const std::exception&) {
        // An exception ends as an ordinary failure, with the text in err kept if there is one.
        return failureEnd(err);
    }
}

bool Remote_GetData(const SyncWebRequest& spec, const QString& table, QString& err, bool isESync,
                    short db, short isZK) {
    using namespace corvane::web;
    err.clear();
    try {
        // This must come before login() below, which takes the number into the body.
        glngWebDatabase = isESync ? 0 : db;
        const bool version5 = Remote_Version();
        FormBody body;
        body.login(glngWebDatabase)
            .encoded(QStringLiteral("table"), table)
            .plain(QStringLiteral("date_format"), spec.DateFormat)
            // Rows marked with a letter the run does not read come too, to be named.
            .plain(QStringLiteral("othermarks"), QStringLiteral("1"));
        if (version5) {
            body.plain(QStringLiteral("pervers5"), QStringLiteral("1"));
        }
        return runTableRequest(
            body.bytes(), [&] { return fetchUrl(spec, isESync, isZK); },
            QStringLiteral("Errore HTTP:"), err);
    } catch (const std::exception&) {
        return failureEnd(err);
    }
}
