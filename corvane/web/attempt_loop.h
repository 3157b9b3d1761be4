#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "corvane/web/http_request.h"
#include "corvane/web/web_texts.h"

// The attempts of one web request. Only a request that could not be made is tried again:
// six more times, 5 seconds apart, then (interactively) after each further failure only
// when the operator answers Yes to the retry question. An answer, whatever it says, ends
// the loop; its checks belong to the operation.
namespace corvane::web {

inline constexpr int kSilentRetries = 6;
inline constexpr int kRetryWaitMs = 5000;
// A site that leaves this many attempts of one call without an answer until a time limit
// ends them is not tried silently again: each such attempt lasts minutes, and six more
// would hold the run for most of an hour. A request ended by the request limit (the site
// answers, but too slowly to finish) is not tried silently again at all.
inline constexpr int kTimedOutAttempts = 2;

struct RetryQuestion {
    WebText text;
    WebText title;
};

struct AttemptPolicy {
    // Status-bar text (status 3) before every attempt; with it the run flag is checked
    // before every attempt as well.
    std::optional<WebText> sendStatus;
    // Status-bar text (status 3) before a silent retry and before a retry after Yes.
    std::optional<WebText> retryStatus;
    std::optional<WebText> retryStatusAfterYes;
    // Whether a cleared run flag ends the call before a wait.
    bool checkRunFlagBeforeWait = true;
    // The question after the seventh failed attempt; none: give up instead.
    std::optional<RetryQuestion> question;
    // Told of every attempt that could not be made (before any retry text or wait).
    std::function<void(const HttpAnswer&)> onFailedAttempt;
};

// The policy most requests share: "Riprova riquesta HTTP…" in the status bar before every
// retry, and after the seventh failed attempt the question `question` under `title`.
AttemptPolicy RetryingPolicy(const WebText& question, const WebText& title);

enum class AttemptEnd {
    Answered,  // the site answered; `answer` holds it
    GaveUp,    // the policy gave up (unattended run, the operator's No, no question)
    Stopped,   // the run flag was cleared (shutdown)
};

struct AttemptResult {
    AttemptEnd end = AttemptEnd::GaveUp;
    HttpAnswer answer;
};

class AttemptLoop {
  public:
    explicit AttemptLoop(AttemptPolicy policy) : policy_(std::move(policy)) {}

    // Runs attempts until one is answered or the policy ends the call. `attempt` builds
    // and sends one request (a new request object each time). The failure counter is
    // kept between runs of the same loop unless reset.
    AttemptResult run(const std::function<HttpAnswer()>& attempt);

    void resetCounter() {
        failures_ = 0;
        timedOut_ = 0;
    }
    int failures() const { return failures_; }
    // Every attempt made by this loop, answered or not.
    int attempts() const { return attempts_; }

  private:
    // After a failed attempt: false when the call ends (`end` says how). With
    // `silentRetriesSpent` the silent retries are over whatever the counter says.
    bool prepareRetry(AttemptEnd& end, bool silentRetriesSpent);

    AttemptPolicy policy_;
    int failures_ = 0;
    int timedOut_ = 0;
    int attempts_ = 0;
};

}  // namespace corvane::web
