/*
 * Sends an SQL statement to the site in Base64 and reports how the request ended. The two entry
 * points clear `err` and choose the database in the shared glngWebDatabase; RunRemoteSql then
 * builds the form, sends it through the retry loop and sorts the answer into success, refusal by
 * the site or failed request. Both return true on success only, and a false with an empty `err`
 * means the run was stopped.
 */
#include "corvane/web/remote_sql.h"

#include "corvane/shared/encoding64.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/web/answer_document.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/failure_text.h"

namespace corvane::web {
namespace {

AttemptPolicy remoteSqlPolicy(long from) {
    AttemptPolicy policy;
    // The status for the first send is set for -1 only; the retry texts apply to any value of
    // `from`.
    if (from == -1) {
        policy.sendStatus = WebText{"strmsg1", QStringLiteral("Invia riquesta HTTP ...")};
    }
    policy.retryStatus = WebText{"strmsg3", QStringLiteral("Riprova riquesta HTTP ...")};
    policy.retryStatusAfterYes = WebText{"strmsg3", QStringLiteral("Riprova riquesta HTTP…")};
    policy.question = RetryQuestion{
        WebText{"strmsg4", QStringLiteral("La richiesta del HTTP viene a mancare. Riprova ?")},
        WebText{"strmsg15", QStringLiteral("Errore HTTP")}};
    return policy;
}

const EnvelopeTexts& remoteSqlTexts() {
    static const EnvelopeTexts texts{Untranslated(QStringLiteral("Errore HTTP : ")),
                                     Untranslated(QStringLiteral("Risposta HTTP invalida : ")),
                                     WebText{"strmsg2", QStringLiteral("Errore Database Web : ")}};
    return texts;
}

// The statement's Windows-1252 bytes in Base64; raises for an empty statement.
QString statementData(const QString& sql) {
    const Encoding64 codec;
    QByteArray bytes;
    codec.Str2ByteArray(sql, bytes);
    QByteArray base64;
    codec.EncodeB64(bytes, base64);
    return QString::fromLatin1(base64);
}

RemoteSqlEnd failureEnd(QString& err, RemoteSqlEnd end) {
    // An existing text is kept, which is why the entry points clear `err` before the call: an
    // older message would otherwise be reported for an exception that sets none.
    if (err.isEmpty()) {
        err = QStringLiteral("Errore riquesta HTTP");
    }
    SetStatusBar(QString(), 0);
    return end;
}

// The whole number in the description of a successful answer.
std::optional<qint64> answeredCount(const QByteArray& body) {
    const AnswerDocument document = ParseAnswerDocument(body);
    bool ok = false;
    // " 12 " gives 12; an absent, non-numeric or too large description gives no value, which keeps
    // it apart from a count of 0.
    const qint64 count = document.description.value_or(QString()).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(count) : std::nullopt;
}

}  // namespace

RemoteSqlEnd RunRemoteSql(const QString& sql, QString& err, long from,
                          std::optional<qint64>* rows) {
    try {
        // Built inside the try block because statementData raises for an empty statement, which
        // then ends as RequestFailed. The login takes glngWebDatabase at this point, so it must be
        // set beforehand.
        const QByteArray body = FormBody()
                                    .encoded(QStringLiteral("XMLDATA"), statementData(sql))
                                    .login(glngWebDatabase)
                                    .bytes();
        const QString url = ScriptUrl(QStringLiteral("/sync/do_sql_cmd.php"));
        AttemptLoop loop(remoteSqlPolicy(from));
        const AttemptResult result = loop.run([&] { return SendHttpRequest(FormPost(url, body)); });
        if (result.end == AttemptEnd::Stopped) {
            err.clear();
            return RemoteSqlEnd::Stopped;
        }
        if (result.end == AttemptEnd::GaveUp) {
            err = GaveUpText(result.answer, QStringLiteral("Errore riquesta HTTP"));
            return failureEnd(err, RemoteSqlEnd::RequestFailed);
        }
        switch (CheckEnvelope(result.answer, remoteSqlTexts(), err)) {
            case EnvelopeVerdict::Success:
                // An unreadable count does not undo the success: `rows` then receives an empty
                // value. On the other outcomes it is left untouched.
                if (rows != nullptr) {
                    *rows = answeredCount(result.answer.body);
                }
                return RemoteSqlEnd::Succeeded;
            case EnvelopeVerdict::WebError:
                return failureEnd(err, RemoteSqlEnd::WebRefused);
            default:
                return failureEnd(err, RemoteSqlEnd::RequestFailed);
        }
    } catch (const std::exception&) {
        return failureEnd(err, RemoteSqlEnd::RequestFailed);
    }
}

}  // namespace corvane::web

bool Remote_DoSqlCmd(const QString& sql, QString& err, long from, long /*to*/, bool noDB,
                     bool useDB, long db) {
    err.clear();
    // noDB wins over useDB: with both set and `db` 4, database 0 is used. With neither, the
    // database of an earlier call stays in force.
    if (noDB) {
        glngWebDatabase = 0;
    } else if (useDB) {
        glngWebDatabase = static_cast<int>(db);
    }
    return corvane::web::RunRemoteSql(sql, err, from) == corvane::web::RemoteSqlEnd::Succeeded;
}

bool SendSQLCommandToWeb(const QString& sql, QString& err, short db, long from, long /*to*/) {
    err.clear();
    // Remains set after the call, so a later Remote_DoSqlCmd with neither flag uses this database
    // unless something changes it in between.
    glngWebDatabase = db;
    return corvane::web::RunRemoteSql(sql, err, from) == corvane::web::RemoteSqlEnd::Succeeded;
}
