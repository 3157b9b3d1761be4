/*
 * Words failures for log lines and messages, falling back to a default text when the network layer
 * or the caller supplies none. TellIfLoginRefused() differs from the rest: it returns nothing and
 * writes its message for the user directly.
 */
#include "corvane/web/failure_text.h"

#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/web/web_texts.h"

namespace corvane::web {

QString UnansweredReason(const HttpAnswer& answer) {
    if (!answer.failure.trimmed().isEmpty()) {
        return answer.failure.trimmed();
    }
    return Tr("strhttp2", QStringLiteral("il sito non ha risposto"));
}

// Trailing colons and blanks are stripped in turn so that exactly one ": " precedes the reason:
// "Invio: :" becomes "Invio:", then "Invio".
QString GaveUpText(const HttpAnswer& lastAttempt, const QString& failure) {
    QString prefix =
        (failure.isEmpty() ? Tr("strmsg5", QStringLiteral("Errore HTTP")) : failure).trimmed();
    while (prefix.endsWith(QLatin1Char(':'))) {
        prefix.chop(1);
        prefix = prefix.trimmed();
    }
    return prefix + QStringLiteral(": ") + UnansweredReason(lastAttempt);
}

// Trimming drops the blank left when the answer has no phrase, giving "503" alone.
QString StatusLine(const HttpAnswer& answer) {
    return (QString::number(answer.status) + QLatin1Char(' ') + answer.statusText).trimmed();
}

void TellIfLoginRefused(const QString& number) {
    // The site answers 1 to an account or a password it does not take.
    if (number.trimmed() != QLatin1String("1")) {
        return;
    }
    // Both values go into a single arg() call, so a "%2" inside the address is not taken for a
    // placeholder.
    WriteFailureForUser(
        Tr("strloginrefused", QStringLiteral("Il sito %1 ha rifiutato l'accesso dell'account %2: "
                                             "controllare l'account e la password."))
            .arg(gstrWebAddress, gstrWebAccount));
}

}  // namespace corvane::web
