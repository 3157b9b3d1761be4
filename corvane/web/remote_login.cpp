#include "corvane/web/remote_login.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/web/answer_document.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"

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

enum class LoginAnswer { Accepted, Repeat, Refused };

LoginAnswer readLoginAnswer(const HttpAnswer& answer) {
    if (answer.status != 200) {
        return LoginAnswer::Refused;
    }
    const AnswerDocument document = ParseAnswerDocument(answer.body);
    if (!document.hasResponse || !document.hasBothChildren()) {
        return LoginAnswer::Refused;
    }
    const QString number = document.number->trimmed();
    if (number == QLatin1String("0")) {
        return LoginAnswer::Accepted;
    }
    return number == QLatin1String("7") ? LoginAnswer::Repeat : LoginAnswer::Refused;
}

bool checkLogin(const QString& account, const QString& passwd, long db) {
    AttemptLoop loop(loginPolicy());
    bool firstSend = true;
    bool mayRepeat = true;
    for (;;) {
        bool bodiless = false;
        const AttemptResult result = loop.run([&] {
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
            return false;
        }
        if (bodiless) {
            firstSend = false;
            continue;
        }
        loop.resetCounter();
        switch (readLoginAnswer(result.answer)) {
            case LoginAnswer::Accepted:
                return true;
            case LoginAnswer::Repeat:
                if (mayRepeat) {
                    mayRepeat = false;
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
    try {
        accepted = checkLogin(account, passwd, db);
    } catch (const std::exception&) {
        accepted = false;
    }
    if (!accepted) {
        ShowMessage(Tr("strmsg15", QStringLiteral("Errore HTTP")), 16);
    }
    return accepted;
}

bool Remote_Version() {
    using namespace corvane::web;
    try {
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
        return MajorVersion(QString::fromUtf8(result.answer.body)) >= 5;
    } catch (const std::exception&) {
        return false;
    }
}
