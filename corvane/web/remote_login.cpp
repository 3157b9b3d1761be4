/*
 * Checks a typed login against the site and reads the site's version. For the login, checkLogin
 * sends requests through one retry loop until an answer is final, readLoginAnswer turns an answer
 * into accept, repeat or refuse, and Remote_Check shows and logs the single reason that comes
 * back. Over https a request without the login goes first. The version check uses a loop without a
 * question and turns any failure into false.
 */
#include "corvane/web/remote_login.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/answer_document.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/failure_text.h"

namespace corvane::web {
namespace {

AttemptPolicy loginPolicy() {
    AttemptPolicy policy;
    policy.checkRunFlagBeforeWait = false;
    policy.question =
        RetryQuestion{WebText{"strmsg4", QStringLiteral("La richiesta del HTTP manca. Riprova?")},
                      WebText{"strmsg5", QStringLiteral("Errore HTTP")}};
    return policy;
}

// Repeat stands for the site's number 7, which checkLogin answers by sending the login a second
// time.
enum class LoginAnswer { Accepted, Repeat, Refused };

// How many characters of an unexpected page a message quotes.
constexpr int kQuotedAnswer = 200;

// Reads the site's answer; `reason` says why a refused one was refused: the HTTP status,
// what came instead of the answer document, or the site's own words.
LoginAnswer readLoginAnswer(const HttpAnswer& answer, QString& reason) {
    if (answer.status != 200) {
        reason = QStringLiteral("Errore HTTP : ") + StatusLine(answer);
        return LoginAnswer::Refused;
    }
    const AnswerDocument document = ParseAnswerDocument(answer.body);
    if (!document.hasResponse || !document.hasBothChildren()) {
        // Whitespace is collapsed before the cut, so the 200 quoted characters are not spent on
        // the page's line breaks and indentation.
        reason = Tr("strmsg6", QStringLiteral("Risposta HTTP invalida:")) + QLatin1Char(' ') +
                 document.defaultText.simplified().left(kQuotedAnswer);
        return LoginAnswer::Refused;
    }
    const QString number = document.number->trimmed();
    // The number is compared as text after trimming: " 0 " is accepted, while an empty or
    // non-numeric one ends as refused.
    if (number == QLatin1String("0")) {
        return LoginAnswer::Accepted;
    }
    // The outer trim removes the blank left at the end when the site gives no description. The
    // reason is also set for number 7, so it is ready if the repeat is refused as well.
    reason = (Tr("strlogin1", QStringLiteral("Il sito ha rifiutato l'accesso:")) +
              QLatin1Char(' ') + document.description->trimmed())
                 .trimmed();
    return number == QLatin1String("7") ? LoginAnswer::Repeat : LoginAnswer::Refused;
}

// True when the site accepts the login; otherwise `reason` says why not.
bool checkLogin(const QString& account, const QString& passwd, long db, QString& reason) {
    AttemptLoop loop(loginPolicy());
    // Stays true until a request without the login has been answered, so retries of that first
    // request go without the login too. Over plain http it has no effect.
    bool firstSend = true;
    bool mayRepeat = true;
    for (;;) {
        bool bodiless = false;
        const AttemptResult result = loop.run([&] {
            // Trimmed before the test for https below: a leading blank would hide the scheme, and
            // the password would then go out with the very first request.
            gstrWebAddress = gstrWebAddress.trimmed();
            const QString url = ScriptUrl(QStringLiteral("/sync/check.php"));
            // Over https the first request that gets through goes without the login, so
            // the secure channel is set up before the password travels.
            bodiless =
                firstSend && gstrWebAddress.startsWith(QLatin1String("https"), Qt::CaseInsensitive);
            HttpRequest request = FormPost(url, {});
            if (bodiless) {
                request.body.reset();
            } else {
                request.body = FormBody()
                                   .encoded(QStringLiteral("ACCOUNT"), account)
                                   .encoded(QStringLiteral("PASSWD"), passwd)
                                   .plain(QStringLiteral("DB"), QString::number(db))
                                   .bytes();
            }
            return SendHttpRequest(request);
        });
        if (result.end != AttemptEnd::Answered) {
            reason = Tr("strmsg15", QStringLiteral("Errore HTTP")) + QStringLiteral(" (") +
                     UnansweredReason(result.answer) + QLatin1Char(')');
            return false;
        }
        if (bodiless) {
            // Any answer will do here, whatever its status, since the request carried no login to
            // judge. The next pass sends the real one.
            firstSend = false;
            continue;
        }
        loop.resetCounter();
        switch (readLoginAnswer(result.answer, reason)) {
            case LoginAnswer::Accepted:
                return true;
            case LoginAnswer::Repeat:
                if (mayRepeat) {
                    mayRepeat = false;
                    // Continues the outer for loop, not the switch. One repeat is allowed: a
                    // second 7 ends with false and the site's words as the reason.
                    continue;
                }
                return false;
            case LoginAnswer::Refused:
                return false;
        }
    }
}

}  // namespace

int MajorVersion(const QString& versionText) {
    const QString text = versionText.trimmed();
    int digits = 0;
    // Stopping at six digits keeps toInt within range, and the limit of 128 excludes digits of
    // other scripts, which isDigit accepts. "5.12" gives 5, "v5" gives 0 and "12345678" gives
    // 123456.
    while (digits < text.size() && digits < 6 && text.at(digits).isDigit() &&
           text.at(digits).unicode() < 128) {
        ++digits;
    }
    return digits == 0 ? 0 : text.left(digits).toInt();
}

}  // namespace corvane::web

bool Remote_Check(const QString& account, const QString& passwd, long db) {
    using namespace corvane::web;
    bool accepted = false;
    QString reason;
    try {
        accepted = checkLogin(account, passwd, db, reason);
    } catch (const std::exception& error) {
        accepted = false;
        reason = QString::fromLocal8Bit(error.what());
    }
    // All failures meet here, exceptions included, so the operator sees one message per call and
    // the log gets the same text.
    if (!accepted) {
        if (reason.isEmpty()) {
            reason = Tr("strmsg15", QStringLiteral("Errore HTTP"));
        }
        ShowMessage(reason, 16);
        WriteLog(reason);
    }
    return accepted;
}

bool Remote_Version() {
    using namespace corvane::web;
    try {
        // No question is set, unlike in loginPolicy, so the operator is not asked about a retry.
        AttemptPolicy policy;
        policy.checkRunFlagBeforeWait = false;
        AttemptLoop loop(policy);
        const AttemptResult result = loop.run([] {
            HttpRequest request;
            request.method = "GET";
            request.url = ScriptUrl(QStringLiteral("/version"));
            request.formHeader = false;
            return SendHttpRequest(request);
        });
        if (result.end != AttemptEnd::Answered || result.answer.status != 200) {
            return false;
        }
        // A body that does not start with a digit counts as version 0 and so gives false.
        return MajorVersion(QString::fromUtf8(result.answer.body)) >= 5;
    } catch (const std::exception&) {
        return false;
    }
}
