/*
 * Repeats an HTTP attempt until it is answered, the user or the policy gives up, or the
 * application stops running. Each failed attempt goes to prepareRetry, which decides between a
 * silent retry, a question to the user and the end of the loop, and waits before the next attempt.
 * The counters are members that run does not reset, so another run on the same object continues
 * from the earlier counts.
 */
#include "corvane/web/attempt_loop.h"

#include <chrono>

#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/ui.h"
#include "corvane/web/web_ui.h"
#include "platform/clock/clock.h"

namespace corvane::web {

AttemptPolicy RetryingPolicy(const WebText& question, const WebText& title) {
    AttemptPolicy policy;
    policy.retryStatus = WebText{"strmsg3", QStringLiteral("Riprova riquesta HTTP…")};
    policy.retryStatusAfterYes = policy.retryStatus;
    policy.question = RetryQuestion{question, title};
    return policy;
}

AttemptResult AttemptLoop::run(const std::function<HttpAnswer()>& attempt) {
    AttemptResult result;
    for (;;) {
        if (policy_.sendStatus) {
            SetStatusBar(policy_.sendStatus->translated(), 3);
            // Without a send status this check is skipped. After a failed attempt, a stop here
            // returns that attempt's answer along with Stopped.
            if (!gblnAppRunning) {
                result.end = AttemptEnd::Stopped;
                return result;
            }
        }
        ProcessPendingEvents();
        ++attempts_;
        KillPoint();
        result.answer = attempt();
        KillPoint();  // the site may have done the work, the answer is not read yet
        if (result.answer.answered) {
            result.end = AttemptEnd::Answered;
            return result;
        }
        if (policy_.onFailedAttempt) {
            policy_.onFailedAttempt(result.answer);
        }
        if (result.answer.timeLimit != HttpTimeLimit::None) {
            ++timedOut_;
        }
        // One Overrun is enough to end the silent retries; other time limits have to add up to
        // kTimedOutAttempts. That count never falls, so once it is reached each further failure
        // asks.
        const bool silentRetriesSpent =
            result.answer.timeLimit == HttpTimeLimit::Overrun || timedOut_ >= kTimedOutAttempts;
        if (!prepareRetry(result.end, silentRetriesSpent)) {
            return result;
        }
    }
}

bool AttemptLoop::prepareRetry(AttemptEnd& end, bool silentRetriesSpent) {
    ++failures_;
    const std::optional<WebText>* status = &policy_.retryStatus;
    // The failure is already counted: if kSilentRetries were 3, failures 1 to 3 would be silent
    // and the fourth would ask. A Yes does not reset the count, so the next failure asks again.
    if (failures_ > kSilentRetries || silentRetriesSpent) {
        // With nobody to ask, in silent mode or without a question in the policy, the loop gives
        // up instead of retrying forever.
        if (gblnSilentMode || !policy_.question) {
            end = AttemptEnd::GaveUp;
            return false;
        }
        if (!AskYesNo(policy_.question->text.translated(), policy_.question->title.translated())) {
            end = AttemptEnd::GaveUp;
            return false;
        }
        status = &policy_.retryStatusAfterYes;
    }
    if (*status) {
        SetStatusBar((*status)->translated(), 3);
    }
    // Tested before the sleep so that a stopping application does not sit through the wait.
    if (policy_.checkRunFlagBeforeWait && !gblnAppRunning) {
        end = AttemptEnd::Stopped;
        return false;
    }
    platform::clock::sleep(std::chrono::milliseconds(kRetryWaitMs));
    return true;
}

}  // namespace corvane::web
