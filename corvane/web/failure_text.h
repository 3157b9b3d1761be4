#pragma once

#include <QString>

#include "corvane/web/http_request.h"

// What a failed exchange with the site says about itself, so that a log line or a message
// tells an operator whether the site was unreachable, answered with an HTTP error, or
// refused what it was asked.
namespace corvane::web {

// Why a request that got no answer failed, in the network layer's words.
QString UnansweredReason(const HttpAnswer& answer);

// The text of a request given up after its attempts: `failure` (the operation's own text,
// by default "Errore HTTP"), ": " and the reason of the last attempt.
QString GaveUpText(const HttpAnswer& lastAttempt, const QString& failure = {});

// "503 Service Unavailable": the status and the phrase of an answer.
QString StatusLine(const HttpAnswer& answer);

// Tells the user (WriteFailureForUser) when the answer number `number` is the site's
// refusal of the account or its password.
void TellIfLoginRefused(const QString& number);

}  // namespace corvane::web
