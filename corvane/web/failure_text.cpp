#include "corvane/web/failure_text.h"

#include "corvane/web/web_texts.h"

namespace corvane::web {

QString UnansweredReason(const HttpAnswer& answer) {
    if (!answer.failure.trimmed().isEmpty()) {
        return answer.failure.trimmed();
    }
    return Tr("strhttp2", QStringLiteral("il sito non ha risposto"));
}

QString GaveUpText(const HttpAnswer& lastAttempt, const QString& failure) {
    QString prefix =
        (failure.isEmpty() ? Tr("strmsg5", QStringLiteral("Errore HTTP")) : failure).trimmed();
    while (prefix.endsWith(QLatin1Char(':'))) {
        prefix.chop(1);
        prefix = prefix.trimmed();
    }
    return prefix + QStringLiteral(": ") + UnansweredReason(lastAttempt);
}

QString StatusLine(const HttpAnswer& answer) {
    return (QString::number(answer.status) + QLatin1Char(' ') + answer.statusText).trimmed();
}

}  // namespace corvane::web
