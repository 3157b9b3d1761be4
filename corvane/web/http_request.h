#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// One synchronous HTTP exchange with the site: the request is built, sent and answered
// within the call, through a request object of its own that lives for this one attempt
// (no connection, cookie or session outlives it).
//
// While the call waits for the site, the interface keeps repainting and timers keep
// running, but the operator's input stays queued until the request is over: a second
// command started in the middle of a request would share the web database number and the
// run's work tables with the one in progress.
namespace corvane::web {

struct HttpRequest {
    QByteArray method = "POST";
    QString url;
    // The form-encoded content type header of the site's scripts.
    bool formHeader = true;
    // Empty: the request goes without a body.
    std::optional<QByteArray> body;
    // When set, the request is abandoned after this long however it moves, and after this
    // long without a byte moving, whichever limit in force is shorter.
    std::optional<std::chrono::milliseconds> timeLimit;
};

// Which time limit ended a request, if one did.
enum class HttpTimeLimit {
    None,
    Stalled,  // nothing moved for the stall limit
    Overrun,  // the request went on past the request limit
};

struct HttpAnswer {
    // False when the request could not be made (address unusable, host unreachable, name
    // not resolved, connection dropped, time-out): such an attempt may be retried.
    bool answered = false;
    // Why the request could not be made, and the network layer's error code.
    QString failure;
    int failureCode = 0;
    HttpTimeLimit timeLimit = HttpTimeLimit::None;
    int status = 0;
    QString statusText;
    QByteArray body;
};

// Makes one attempt. Never throws.
HttpAnswer SendHttpRequest(const HttpRequest& request);

// One attempt sent without waiting for its answer, for a caller that keeps several requests
// on their way at once: the same request, time limits and answer as SendHttpRequest. The
// request is abandoned when the object goes before it has finished. Never throws.
class PendingHttpRequest {
  public:
    explicit PendingHttpRequest(const HttpRequest& request);
    ~PendingHttpRequest();
    PendingHttpRequest(PendingHttpRequest&&) noexcept;
    PendingHttpRequest& operator=(PendingHttpRequest&&) noexcept;

    bool finished() const;
    // The answer, once finished.
    HttpAnswer answer() const;

  private:
    friend void WaitForAnyHttpRequest(const std::vector<const PendingHttpRequest*>& requests);
    struct State;
    std::unique_ptr<State> state_;
};

// Waits, the operator's input left queued, until one of `requests` has finished.
void WaitForAnyHttpRequest(const std::vector<const PendingHttpRequest*>& requests);

// Lets the interface handle its pending events once, the operator's input excepted.
void ProcessPendingEvents();

// A request during which nothing moved either way for this long is abandoned as a failed
// attempt (a transport error, so it is retried like a dropped connection). A transfer that
// keeps moving, however slowly and however long, is never cut.
inline constexpr std::chrono::milliseconds kHttpStallLimit = std::chrono::seconds(60);

// The stall limit in force (kHttpStallLimit unless a test shortened it).
std::chrono::milliseconds HttpStallLimit();
void SetHttpStallLimit(std::chrono::milliseconds limit);

// However it moves, a request is abandoned (as a failed attempt) when it has not ended
// after this long: a site that sends a byte now and then must not hold a run, its lock
// and its slot for ever. The largest request (a part or block of 2 MiB, about 2.9 MB as
// URL-encoded Base64) fits in it at 5 kB a second.
inline constexpr std::chrono::milliseconds kHttpRequestLimit = std::chrono::minutes(10);

// The request limit in force (kHttpRequestLimit unless a test shortened it).
std::chrono::milliseconds HttpRequestLimit();
void SetHttpRequestLimit(std::chrono::milliseconds limit);

}  // namespace corvane::web
