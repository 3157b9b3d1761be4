#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "corvane/web/envelope.h"
#include "corvane/web/http_request.h"

namespace {

using corvane::web::HttpAnswer;
using corvane::web::SendHttpRequest;

// A site that accepts connections and then, per `trickle`, either never says a word or
// answers `size` bytes a small piece at a time, steadily.
class SlowSite : public QObject {
  public:
    SlowSite(bool trickle, int size) : trickle_(trickle), size_(size) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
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
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(size_) + "\r\nConnection: close\r\n\r\n");
        auto sent = std::make_shared<int>(0);
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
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

// Shortens the stall limit for one test.
class StallLimit {
  public:
    explicit StallLimit(std::chrono::milliseconds limit)
        : previous_(corvane::web::HttpStallLimit()) {
        corvane::web::SetHttpStallLimit(limit);
    }
    ~StallLimit() { corvane::web::SetHttpStallLimit(previous_); }

  private:
    std::chrono::milliseconds previous_;
};

TEST(StalledRequest, TheLimitIsAMinuteWithoutProgress) {
    EXPECT_EQ(corvane::web::HttpStallLimit(), std::chrono::seconds(60));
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
            EXPECT_GT(elapsed, 1000) << c.what;
        } else {
            EXPECT_FALSE(answer.failure.isEmpty()) << c.what;
            EXPECT_LT(elapsed, 5000) << c.what;
            EXPECT_GE(elapsed, 350) << c.what;
        }
    }
}

}  // namespace
