#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>
#include <memory>

#include "corvane/shared/globals.h"
#include "corvane/web/background_put.h"
#include "corvane/web/http_request.h"
#include "corvane/web/remote_files.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

QString fileWith(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(QRandomGenerator::global()->generate());
    }
    const QString path = scratchPath(QStringLiteral("batch.txt.gz"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The put runs on a thread of its own, as the run's batches do, while this thread serves
// the local site.
bool putOnItsThread(const BackgroundPut& put, const QString& local) {
    bool stored = false;
    const std::unique_ptr<QThread> thread(QThread::create([&] { stored = put.put(local); }));
    thread->start();
    while (!thread->isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    thread->wait();
    return stored;
}

// The bodies of one upload's parts, which all name that upload; its name written "*".
QList<QByteArray> bodies(const LocalHttpServer& server) {
    QList<QByteArray> sent;
    for (const ReceivedRequest& request : server.requests()) {
        EXPECT_EQ(request.target, "/sync/putfile.php");
        EXPECT_EQ(request.field("upload"), server.requests().first().field("upload"));
        EXPECT_EQ(request.field("upload").size(), 32);
        sent.append(request.bodyWithoutUploadName());
    }
    return sent;
}

// The site sees the same requests, part for part, whichever way a file goes up: with the
// run's web database or without one, and with the login as it was when the put was made.
TEST(BackgroundPut, SendsFromItsThreadWhatTheRunsOwnUploadSends) {
    LocalHttpServer server(
        [](const ReceivedRequest&) { return ScriptedAnswer::envelope("0", "1700000123"); });
    WebSession session(server.address(), "acc", "pw");
    glngWebDatabase = 3;
    glngTransferBlock = 1000;
    const QString local = fileWith(2500);
    for (const bool noDB : {false, true}) {
        const BackgroundPut put(QStringLiteral("sync1/tmpdb1_ab_2.txt.gz"), true, noDB);
        glngWebDatabase = 3;
        server.clearRequests();
        QString err;
        qint64 answer = 0;
        ASSERT_TRUE(Remote_PutFile("sync1/tmpdb1_ab_2.txt.gz", local, err, answer, true, noDB))
            << err.toStdString();
        const QList<QByteArray> expected = bodies(server);
        ASSERT_EQ(expected.size(), 3);
        // The put took the login when it was made: the thread reads no setting of the run.
        glngWebDatabase = 4;
        gstrWebAccount = QStringLiteral("someone else");
        server.clearRequests();
        EXPECT_TRUE(putOnItsThread(put, local));
        gstrWebAccount = QStringLiteral("acc");
        EXPECT_EQ(bodies(server), expected) << noDB;
    }
}

// Only every part stored counts: the first part the site does not confirm ends the put, and
// the run puts the file again itself.
TEST(BackgroundPut, EndsAtTheFirstPartTheSiteDoesNotConfirm) {
    const ScriptedAnswer refusals[] = {
        ScriptedAnswer::envelope("5", "Cannot write file"),
        ScriptedAnswer::envelope("0", "not a number"),
        ScriptedAnswer::xml("<html><body>Service Temporarily Unavailable</body></html>"),
        ScriptedAnswer{500, "Internal Server Error", "", false},
    };
    for (const ScriptedAnswer& refusal : refusals) {
        int part = 0;
        LocalHttpServer server([&](const ReceivedRequest&) {
            return ++part == 2 ? refusal : ScriptedAnswer::envelope("0", "1700000123");
        });
        WebSession session(server.address());
        glngTransferBlock = 1000;
        const QString local = fileWith(3500);
        const BackgroundPut put(QStringLiteral("tmpdb0_ab_2.txt.gz"), true, false);
        EXPECT_FALSE(putOnItsThread(put, local)) << refusal.body.toStdString();
        EXPECT_EQ(server.requests().size(), 2) << refusal.body.toStdString();
    }
    LocalHttpServer server;
    WebSession session(server.address());
    EXPECT_FALSE(putOnItsThread(BackgroundPut(QStringLiteral("x.gz"), true, false),
                                scratchPath(QStringLiteral("missing.gz"))));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The put's time limits hold on its thread too: a site that takes the request and never
// answers ends it at the stall limit instead of holding the run for ever.
TEST(BackgroundPut, ASiteThatNeverAnswersEndsThePutAtTheStallLimit) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    WebSession session(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    const auto previous = corvane::web::HttpStallLimit();
    corvane::web::SetHttpStallLimit(std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(putOnItsThread(BackgroundPut(QStringLiteral("x.gz"), true, false), fileWith(10)));
    EXPECT_LT(clock.elapsed(), 5000);
    corvane::web::SetHttpStallLimit(previous);
}

// The texts of the program's own language live in the configuration database, whose
// connection is the program's thread's: a put that ends on its own thread reads none.
QStringList qtWarnings;
void keepWarning(QtMsgType, const QMessageLogContext&, const QString& text) {
    qtWarnings.append(text);
}

TEST(BackgroundPut, AStalledPutReadsNothingThroughTheProgramsConnection) {
    const QString texts = scratchPath(QStringLiteral("texts.mdb"));
    QFile::remove(texts);
    ASSERT_TRUE(platform::jet::createDatabase(texts, nullptr));
    auto configuration = std::make_unique<platform::ado::Connection>();
    ASSERT_TRUE(configuration->Open(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + texts));
    std::unique_ptr<platform::ado::Connection> previousLocale = std::move(gcnnLocale);
    gcnnLocale = std::move(configuration);
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    WebSession session(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    const auto previous = corvane::web::HttpStallLimit();
    corvane::web::SetHttpStallLimit(std::chrono::milliseconds(300));
    qtWarnings.clear();
    const QtMessageHandler previousHandler = qInstallMessageHandler(keepWarning);
    EXPECT_FALSE(putOnItsThread(BackgroundPut(QStringLiteral("x.gz"), true, false), fileWith(10)));
    qInstallMessageHandler(previousHandler);
    corvane::web::SetHttpStallLimit(previous);
    gcnnLocale = std::move(previousLocale);
    EXPECT_EQ(qtWarnings.join(u'\n').toStdString(), "");
}

}  // namespace
