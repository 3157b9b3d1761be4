/*
 * Runs SendHttpRequest against a local TCP server that is silent or slow, and checks which time
 * limit ends the request and how the attempt loop reacts to it. The server lives in the test's own
 * thread, so its signals and timers fire only while the request processes events as it waits. The
 * limits are process-wide values, which the tests shorten through scoped objects so that the usual
 * ones come back afterwards. Elapsed times are checked between loose bounds, since timers are not
 * exact.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "corvane/shared/globals.h"
#include "corvane/web/attempt_loop.h"
#include "corvane/web/envelope.h"
#include "corvane/web/http_request.h"
#include "platform/clock/clock.h"

namespace {

using corvane::web::HttpAnswer;
using corvane::web::SendHttpRequest;

// A site that accepts connections and then, per `trickle`, either never says a word or
// answers `size` bytes a small piece at a time, steadily.
class SlowSite : public QObject {
  public:
    SlowSite(bool trickle, int size) : trickle_(trickle), size_(size) {
        // Port 0 lets the system choose a free port, which address() reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // The site owns the socket from here on; nothing on this side closes a silent one
                // before the site is destroyed.
                socket->setParent(this);
                if (trickle_) {
                    startTrickle(socket);
                }
            }
        });
    }

    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }

  private:
    void startTrickle(QTcpSocket* socket) {
        // The full length is announced first, so the client knows the answer is unfinished until
        // the last piece arrives.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(size_) + "\r\nConnection: close\r\n\r\n");
        // The count has to outlive this call, so the timer's lambda shares ownership of it.
        auto sent = std::make_shared<int>(0);
        // A child of the socket, so the timer stops when the socket is destroyed and never writes
        // to a dead one.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            // The last piece is cut to what is left, so the body matches the announced length.
            // With 50 * 4096 bytes there are fifty full pieces, one every 40 ms, about 2 s.
            const int piece = std::min(kPiece, size_ - *sent);
            socket->write(QByteArray(piece, 'x'));
            *sent += piece;
            if (*sent >= size_) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(kPieceEveryMs);
    }

    static constexpr int kPiece = 4096;
    static constexpr int kPieceEveryMs = 40;
    QTcpServer server_;
    bool trickle_;
    int size_;
};

// Shortens one of the request's time limits for one test.
class ShortLimit {
  public:
    using Getter = std::chrono::milliseconds (*)();
    using Setter = void (*)(std::chrono::milliseconds);
    // The old limit is read in the initialiser list, before the body replaces it. The destructor
    // puts it back even when a failed assertion leaves the test early.
    ShortLimit(Getter get, Setter set, std::chrono::milliseconds limit)
        : set_(set), previous_(get()) {
        set_(limit);
    }
    ~ShortLimit() { set_(previous_); }

  private:
    Setter set_;
    std::chrono::milliseconds previous_;
};

struct StallLimit : ShortLimit {
    explicit StallLimit(std::chrono::milliseconds limit)
        : ShortLimit(corvane::web::HttpStallLimit, corvane::web::SetHttpStallLimit, limit) {}
};

struct RequestLimit : ShortLimit {
    explicit RequestLimit(std::chrono::milliseconds limit)
        : ShortLimit(corvane::web::HttpRequestLimit, corvane::web::SetHttpRequestLimit, limit) {}
};

// Reads the limits without shortening them, so it would also fail if an earlier test had left one
// changed.
TEST(StalledRequest, TheLimitsAreAMinuteWithoutProgressAndTenMinutesInAll) {
    EXPECT_EQ(corvane::web::HttpStallLimit(), std::chrono::seconds(60));
    EXPECT_EQ(corvane::web::HttpRequestLimit(), std::chrono::minutes(10));
}

struct SlowCase {
    const char* what;
    bool trickle;
    int size;
    bool answered;
};

TEST(StalledRequest, NoProgressFailsAsTransportErrorButSteadyProgressIsNeverCut) {
    const StallLimit limit(std::chrono::milliseconds(400));
    const SlowCase cases[] = {
        {"accepts and never answers", false, 0, false},
        // About 2 s in all, five times the limit, with a piece every 40 ms.
        {"trickles a large answer", true, 50 * 4096, true},
    };
    for (const SlowCase& c : cases) {
        SlowSite site(c.trickle, c.size);
        QElapsedTimer clock;
        clock.start();
        const HttpAnswer answer =
            SendHttpRequest(corvane::web::FormPost(site.address() + "/sync/getfile.php", "a=1"));
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(answer.answered, c.answered) << c.what;
        if (c.answered) {
            EXPECT_EQ(answer.status, 200) << c.what;
            EXPECT_EQ(answer.body.size(), c.size) << c.what;
            // Longer than the 400 ms stall limit, which shows that arriving data restarts the
            // count.
            EXPECT_GT(elapsed, 1000) << c.what;
        } else {
            EXPECT_FALSE(answer.failure.isEmpty()) << c.what;
            // Far below the usual 60 s, so the shortened limit is what ended the wait; the lower
            // bound sits just under 400 ms to allow for timer rounding.
            EXPECT_LT(elapsed, 5000) << c.what;
            EXPECT_GE(elapsed, 350) << c.what;
        }
    }
}

// A site that sends a piece now and then, never stalling, is still cut at the request limit.
TEST(StalledRequest, ARequestThatNeverEndsIsCutAtTheRequestLimit) {
    // Far longer than the 40 ms between pieces, so a stall cannot be what ends this request.
    const StallLimit stall(std::chrono::seconds(30));
    const RequestLimit limit(std::chrono::milliseconds(500));
    // About 2 s of steady pieces.
    SlowSite site(true, 50 * 4096);
    QElapsedTimer clock;
    clock.start();
    const HttpAnswer answer =
        SendHttpRequest(corvane::web::FormPost(site.address() + "/sync/getfile.php", "a=1"));
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.timeLimit, corvane::web::HttpTimeLimit::Overrun);
    // The text counts whole seconds: the 500 ms limit is shown as 1, not 0.
    EXPECT_EQ(answer.failure, "Il sito non ha finito di rispondere in 1 secondi");
    // The whole answer would take about 2 s, so ending before 1.5 s means it was cut short.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_GE(clock.elapsed(), 450);
}

// A site that leaves every attempt without an answer ends an unattended call after two
// attempts, not seven; one that answers too slowly to finish, after one.
TEST(StalledRequest, ASiteThatTimesOutEveryAttemptIsGivenUpSoon) {
    struct Case {
        const char* what;
        bool trickle;
        int attempts;
    };
    const Case cases[] = {
        {"never answers", false, 2},
        {"answers too slowly to finish", true, 1},
    };
    const StallLimit stall(std::chrono::milliseconds(300));
    const RequestLimit limit(std::chrono::milliseconds(600));
    const bool silent = gblnSilentMode;
    // Unattended mode, where the loop decides by itself when to stop. The old value is put back at
    // the end, as no session object does it here.
    gblnSilentMode = true;
    gblnAppRunning = true;
    int waits = 0;
    // Counts the pauses between attempts instead of sleeping. The lambda refers to a local
    // variable, so the hook must be removed before this test returns.
    platform::clock::setSleepForTesting([&waits](std::chrono::milliseconds) { ++waits; });
    for (const Case& c : cases) {
        // The silent site runs into the 300 ms stall limit; the trickling one needs about 2 s and
        // runs into the 600 ms request limit.
        SlowSite site(c.trickle, 50 * 4096);
        waits = 0;
        corvane::web::AttemptLoop loop(corvane::web::RetryingPolicy(
            corvane::web::Untranslated("Riprovare?"), corvane::web::Untranslated("Errore")));
        const corvane::web::AttemptResult result = loop.run([&] {
            return SendHttpRequest(
                corvane::web::FormPost(site.address() + "/sync/getfile.php", "a=1"));
        });
        EXPECT_EQ(result.end, corvane::web::AttemptEnd::GaveUp) << c.what;
        EXPECT_EQ(loop.attempts(), c.attempts) << c.what;
        // A pause falls only between two attempts: two attempts give one pause, a single attempt
        // gives none.
        EXPECT_EQ(waits, c.attempts - 1) << c.what;
    }
    platform::clock::setSleepForTesting({});
    gblnSilentMode = silent;
}

}  // namespace
