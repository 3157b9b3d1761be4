#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRandomGenerator>

#include "corvane/web/concurrent_uploads.h"
#include "corvane/web/remote_files.h"
#include "tests/support/scratch.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

// The web file a request names; the names travel in Windows-1252, which agrees with
// Latin-1 on every letter used here.
QString fileField(const QByteArray& body) {
    for (const QByteArray& pair : body.split('&')) {
        if (pair.startsWith("file=")) {
            return QString::fromLatin1(QByteArray::fromPercentEncoding(pair.mid(5)));
        }
    }
    return {};
}

QString writtenFile(const QString& name, const QByteArray& content) {
    const QString path = scratchPath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

QByteArray uploadBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(QRandomGenerator::global()->generate());
    }
    return bytes;
}

struct Ending {
    int calls = 0;
    bool sent = false;
    qint64 answer = 0;
};

// A file goes up as the same request a single upload makes of it, and only the site's
// confirmation counts as sent: a refusal, a dropped connection or a file that cannot be
// read hand the file back, each exactly once, whatever the order the answers come in.
TEST(ConcurrentUploads, OnlyTheSitesConfirmationCountsAndEveryFileEndsOnce) {
    struct Case {
        const char* name;
        QByteArray content;
        ScriptedAnswer answer;
        bool sent;
        qint64 number;
    };
    const Case cases[] = {
        {"a.bin", uploadBytes(20000), ScriptedAnswer::envelope("0", "1797292240"), true,
         1797292240},
        {"vuoto.txt", {}, ScriptedAnswer::envelope("0", "17"), true, 17},
        {"più & meno.txt", "testo", ScriptedAnswer::envelope("0", "18"), true, 18},
        {"rifiutato.bin", uploadBytes(3000), ScriptedAnswer::envelope("5", "Cannot write file"),
         false, 0},
        {"caduto.bin", uploadBytes(3000), ScriptedAnswer::dropped(), false, 0},
        {"pagina.bin", uploadBytes(10), ScriptedAnswer::xml("<html>Service Unavailable</html>"),
         false, 0},
    };
    QMap<QString, ScriptedAnswer> answers;
    for (const Case& c : cases) {
        answers.insert(QStringLiteral("cartella/") + QString::fromUtf8(c.name), c.answer);
    }
    LocalHttpServer server([&answers](const ReceivedRequest& request) {
        return answers.value(fileField(request.body), ScriptedAnswer::envelope("0", "1"));
    });
    WebSession session(server.address());

    // What a single upload sends for each file, to compare with.
    QMap<QString, QByteArray> single;
    for (const Case& c : cases) {
        answers.insert(QStringLiteral("cartella/") + QString::fromUtf8(c.name),
                       ScriptedAnswer::envelope("0", "1"));
        QString err;
        qint64 answer = 0;
        ASSERT_TRUE(Remote_PutFile(QStringLiteral("cartella/") + QString::fromUtf8(c.name),
                                   writtenFile(c.name, c.content), err, answer))
            << err.toStdString();
        single.insert(QString::fromUtf8(c.name), server.requests().last().bodyWithoutUploadName());
        answers.insert(QStringLiteral("cartella/") + QString::fromUtf8(c.name), c.answer);
    }
    server.clearRequests();

    std::vector<Ending> endings(std::size(cases) + 1);
    {
        ConcurrentUploads uploads(3);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            uploads.add(QStringLiteral("cartella/") + QString::fromUtf8(c.name),
                        scratchPath(c.name), [&endings, i](bool sent, qint64 answer) {
                            ++endings[i].calls;
                            endings[i].sent = sent;
                            endings[i].answer = answer;
                        });
        }
        Ending& missing = endings.back();
        uploads.add(QStringLiteral("cartella/manca.bin"), scratchPath("non esiste.bin"),
                    [&missing](bool sent, qint64) {
                        ++missing.calls;
                        missing.sent = sent;
                    });
        uploads.finish();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(endings[i].calls, 1);
        EXPECT_EQ(endings[i].sent, c.sent);
        EXPECT_EQ(endings[i].answer, c.number);
    }
    EXPECT_EQ(endings.back().calls, 1);
    EXPECT_FALSE(endings.back().sent);

    // Every file was asked for by the very request a single upload makes of it (the network
    // layer sends a request again once when the connection drops before any answer).
    QStringList asked;
    for (const ReceivedRequest& request : server.requests()) {
        const QString name = fileField(request.body).mid(QStringLiteral("cartella/").size());
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(request.path(), "/sync/putfile.php");
        EXPECT_EQ(request.bodyWithoutUploadName(), single.value(name));
        if (!asked.contains(name)) {
            asked.append(name);
        }
    }
    asked.sort();
    QStringList expected = single.keys();
    expected.sort();
    EXPECT_EQ(asked, expected);
}

// A file too large for one part is never taken: it goes up in parts, each a request of its
// own, which only a single upload sends.
TEST(ConcurrentUploads, TakesOnlyFilesOfOnePart) {
    const WebSession session("http://127.0.0.1:1");
    EXPECT_TRUE(ConcurrentUploads::Takes(0));
    EXPECT_TRUE(ConcurrentUploads::Takes(UploadPartSize()));
    EXPECT_FALSE(ConcurrentUploads::Takes(UploadPartSize() + 1));
}

}  // namespace
