/*
 * Checks the client's file transfers against a scripted local HTTP server: downloads block by
 * block, uploads part by part, and the fetch of the import library built on the downloads. Each
 * test gives the server a handler that plays the site, opens a WebSession on its address, calls
 * the client function and then compares the requests received, the local files and the error text.
 * The handlers decode the form body of a request to learn which piece is meant. Settings such as
 * the transfer block, the web database and the run flag are globals, which the tests set once the
 * session exists and before the transfer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "corvane/shared/errors.h"
#include "corvane/web/import_library.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/web_globals.h"
#include "tests/support/scratch.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

// The body is split at '&' before anything is decoded, so an encoded "%26" inside a value does not
// cut it. A name that comes twice keeps its last value.
QMap<QByteArray, QByteArray> formFields(const QByteArray& body) {
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& pair : body.split('&')) {
        // The cut is at the first '='. A pair without one gives -1, and then the whole pair
        // becomes both the name and the value.
        const int equals = pair.indexOf('=');
        fields.insert(pair.left(equals), QByteArray::fromPercentEncoding(pair.mid(equals + 1)));
    }
    return fields;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The generator fills whole 32-bit words, so the count is a quarter of the size. For 2097153
    // bytes that is 524288 words, which leaves the one byte at index 2097152 to the loop below.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 37);
    }
    return bytes;
}

// A failed open ends this helper and not the calling test. The content reaches the disk when the
// QFile closes at the end of the scope, so the file is complete once this returns.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The marker keeps a missing file distinct from an empty one, which is a valid result in the
// zero-byte case.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Serves `content` as the web file, one block per request.
LocalHttpServer::Handler serveFile(const QByteArray& content) {
    // The content is captured by value, so the handler stays valid when it is given a temporary.
    return [content](const ReceivedRequest& request) {
        const auto fields = formFields(request.body);
        const qint64 offset = fields.value("offset").toLongLong();
        const qint64 length = fields.value("bufflen").toLongLong();
        // An offset at or past the end gives an empty block, which is how the client learns that
        // the file is finished.
        return ScriptedAnswer::envelope(
            "0", QString::fromLatin1(content.mid(offset, length).toBase64()));
    };
}

// A short block does not end the download: the client goes on until it receives an empty one, so
// every file costs one request more than its data needs.
TEST(FileDownload, AsksBlockAfterBlockUntilTheSiteReturnsNone) {
    struct Case {
        qsizetype size;
        QList<QByteArray> offsets;
    };
    // The sizes lie around the block of 2097152 bytes. With 2097153 the first request brings a
    // full block, the second a single byte, and the third, at offset 2097153, nothing.
    const Case cases[] = {{0, {"0"}},
                          {100, {"0", "100"}},
                          {2097152, {"0", "2097152"}},
                          {2097153, {"0", "2097152", "2097153"}}};
    for (const Case& c : cases) {
        const QByteArray content = randomBytes(c.size);
        LocalHttpServer server(serveFile(content));
        WebSession session(server.address());
        const QString local = scratchPath("download.bin");
        QString err;
        qint64 lastModified = 0;
        ASSERT_TRUE(Remote_GetFile("dir\\f.txt", local, err, lastModified)) << err.toStdString();
        EXPECT_EQ(readFile(local), content) << c.size;
        QList<QByteArray> offsets;
        for (const ReceivedRequest& request : server.requests()) {
            offsets.append(formFields(request.body).value("offset"));
        }
        EXPECT_EQ(offsets, c.offsets) << c.size;
        // The time returned is the file's local clock time counted as if it were UTC. A file
        // modified at 14:00 in a zone two hours ahead gives the seconds of 14:00 UTC, 7200 more
        // than its real time stamp.
        const QDateTime modified = QFileInfo(local).lastModified();
        EXPECT_EQ(lastModified,
                  QDateTime(modified.date(), modified.time(), Qt::UTC).toSecsSinceEpoch());
    }
}

// A file of the sync exchange area (a table's rows, a library) is the owner's only whatever
// the umask; a folder sync's file is the user's own file and takes the usual mode.
TEST(FileDownload, ExchangeFilesAreOwnerOnly) {
    // With the umask at zero the system takes no permission away, so a narrow mode can only come
    // from the download itself.
    const mode_t previous = ::umask(0);
    LocalHttpServer server(serveFile("rows"));
    WebSession session(server.address());
    const struct {
        bool isSync;
        QFile::Permissions groupAndOthers;
    } cases[] = {
        {true, {}},
        {false, QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther}};
    for (const auto& c : cases) {
        const QString local = scratchPath("exchange.gz");
        // A file left by the round before could pass its own mode on to the new one.
        QFile::remove(local);
        QString err;
        qint64 lastModified = 0;
        ASSERT_TRUE(Remote_GetFile("sync1/tmpdb.txt.gz", local, err, lastModified, c.isSync));
        // The owner's bits are masked out, since they do not differ between the two cases that
        // matter here.
        const QFile::Permissions open = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFileInfo(local).permissions() & open, c.groupAndOthers) << c.isSync;
    }
    ::umask(previous);
}

TEST(FileDownload, BodyNamesTheBlockAndTheArea) {
    LocalHttpServer server(serveFile("abc"));
    WebSession session(server.address(), "acc", "pw");
    // A nonzero number, so that the DB field shows the global being passed on in the first call
    // and dropped in the second.
    glngWebDatabase = 3;
    QString err;
    qint64 lastModified = 0;
    // The last argument turns the value of IsSync from 1 into "fromSyncFolder".
    ASSERT_TRUE(
        Remote_GetFile("dir\\f.txt", scratchPath("f.txt"), err, lastModified, true, false, true));
    EXPECT_EQ(server.requests().first().target, "/sync/getfile.php");
    // The backslash of the name travels as a slash, encoded as %2F, and the dot is encoded as
    // well.
    EXPECT_EQ(server.requests().first().body,
              "ACCOUNT=acc&PASSWD=pw&DB=3&offset=0&bufflen=2097152&file=dir%2Ff%2Etxt&IsSync="
              "fromSyncFolder");
    // With the sixth argument true the request carries DB=0, and the global itself is zero
    // afterwards. The last request has offset 3 because the three bytes of "abc" are already there
    // and the client asks for the next block.
    ASSERT_TRUE(Remote_GetFile("g", scratchPath("g"), err, lastModified, true, true));
    EXPECT_EQ(server.requests().last().body,
              "ACCOUNT=acc&PASSWD=pw&DB=0&offset=3&bufflen=2097152&file=g&IsSync=1");
    EXPECT_EQ(glngWebDatabase, 0);
}

TEST(FileDownload, FailureLeavesTheExistingLocalFileUntouched) {
    struct Case {
        const char* what;
        ScriptedAnswer secondAnswer;
        QString reason;
    };
    // Each answer is given to the second request. The reasons show that a page is quoted without
    // its tags: the busy page leaves just "busy".
    const Case cases[] = {
        {"server error",
         {500, "Internal Server Error", {}, false},
         "Errore HTTP : Internal Server Error"},
        {"page instead of the answer", ScriptedAnswer::xml("<html>busy</html>"),
         "Risposta HTTP invalida : busy"},
        {"empty page", ScriptedAnswer::xml(""), "Risposta HTTP invalida : "},
        {"web error", ScriptedAnswer::envelope("5", "gone"), "Errore Database Web :gone"},
        {"bad number", ScriptedAnswer::envelope("x", ""),
         "Risposta HTTP invalida - Codice di errore invalido =x"},
        {"bad Base64", ScriptedAnswer::envelope("0", "@@@"), "Errore HTTP"},
    };
    for (const Case& c : cases) {
        // 3000000 bytes do not fit in one block of 2097152, so the failure strikes when part of
        // the new content has already arrived.
        const QByteArray content = randomBytes(3000000);
        int calls = 0;
        LocalHttpServer server([&](const ReceivedRequest& request) {
            return ++calls == 1 ? serveFile(content)(request) : c.secondAnswer;
        });
        WebSession session(server.address());
        // A folder of its own, so that the listing below shows whatever the failed download leaves
        // beside the file.
        const QString folder = scratchPath("keep");
        QDir().mkpath(folder);
        const QString local = folder + "/f.bin";
        writeFile(local, "previous copy");
        QString err;
        qint64 lastModified = 0;
        // The error is caught by hand because its source and description are checked, which
        // EXPECT_THROW does not allow.
        try {
            Remote_GetFile("f.bin", local, err, lastModified);
            ADD_FAILURE() << c.what << ": no error raised";
        } catch (const CorvaneError& error) {
            EXPECT_EQ(error.source, "Supporto: Remote_GetFile") << c.what;
            EXPECT_EQ(error.description, err) << c.what;
        }
        // The text is built from the source, the reason and, on a second line, the web file's
        // name. The exception carries the same text as the output argument.
        EXPECT_EQ(err, "Supporto: Remote_GetFile:" + c.reason + "\r\nFILE:f.bin") << c.what;
        EXPECT_EQ(readFile(local), "previous copy") << c.what;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"f.bin"})
            << c.what << ": no leftovers";
    }
}

TEST(FileDownload, RunFlagStopsTheTransferWithoutError) {
    int calls = 0;
    const QByteArray content = randomBytes(3000000);
    LocalHttpServer server([&](const ReceivedRequest& request) {
        // The first block arrives and every later request loses its connection, which makes the
        // client wait before it tries again.
        return ++calls == 1 ? serveFile(content)(request) : ScriptedAnswer::dropped();
    });
    WebSession session(server.address());
    // The flag falls during that wait, as when the user closes the program between two attempts.
    session.onWait = [](int) { gblnAppRunning = false; };
    const QString local = scratchPath("stopped.bin");
    writeFile(local, "previous copy");
    QString err;
    qint64 lastModified = 0;
    // A stop gives false with an empty text and no exception, so a caller can tell it from a
    // failure.
    EXPECT_FALSE(Remote_GetFile("f.bin", local, err, lastModified));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(readFile(local), "previous copy");
}

// A download of the version a listing showed asks every block of that version, and keeps
// nothing where the blocks would come from another: the site refuses one, or names another
// version for it, or, knowing nothing of the condition, ends the file at another length.
TEST(FileDownload, ADownloadOfAListedVersionKeepsNothingOfAnotherVersion) {
    // The time and the size from the listing are the two values sent as the condition and compared
    // with what the site answers.
    const WebFileVersion listed{1700000000, 3000000};
    const QByteArray version = randomBytes(3000000);
    // The first 3000000 bytes are the same as in the listed version, so the blocks alone do not
    // give the change away; the length does.
    const QByteArray grown = version + randomBytes(1000);
    // What the site says of the version with each block: nothing, the listed one, or from the
    // second block on another one.
    enum Echo { None, Listed, Other };
    const struct {
        const char* what;
        QByteArray fromTheSecondBlock;  // what the site reads from then
        Echo echo;
        bool refuseTheSecond = false;
    } cases[] = {
        {"every block from the listed version", version, Listed},
        {"the site refuses the second block as changed", grown, Listed, true},
        {"the site names another version for the second block", grown, Other},
        {"a site without the condition, the file as listed", version, None},
        {"a site without the condition, the file grown since", grown, None},
        {"a site without the condition, the file cut short since", version.left(2500000), None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        LocalHttpServer server([&](const ReceivedRequest& request) {
            const auto fields = formFields(request.body);
            const bool first = ++calls == 1;
            if (!first && c.refuseTheSecond) {
                return ScriptedAnswer::envelope("8", "Changed since listed: f.bin");
            }
            // The first block comes from the listed version in all cases, so a change can show no
            // earlier than the second request.
            const QByteArray& content = first ? version : c.fromTheSecondBlock;
            const QByteArray block = content.mid(fields.value("offset").toLongLong(),
                                                 fields.value("bufflen").toLongLong());
            QByteArray body =
                ScriptedAnswer::envelope("0", QString::fromLatin1(block.toBase64())).body;
            if (c.echo != None) {
                // The other version differs by one second, 1700000001 against 1700000000, and the
                // size follows the content being served.
                const bool other = c.echo == Other && !first;
                body.replace("</description>",
                             "</description><version modif=\"" +
                                 QByteArray::number(listed.lastModif + (other ? 1 : 0)) +
                                 "\" size=\"" + QByteArray::number(content.size()) + "\"/>");
            }
            return ScriptedAnswer::xml(body);
        });
        WebSession session(server.address());
        QFile copy(scratchPath("listed-copy.bin"));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QString err;
        // The bytes decide and not the echo: a site that names no version is accepted too when the
        // file ends at exactly 3000000 bytes.
        const bool kept = c.fromTheSecondBlock == version;
        if (kept) {
            ASSERT_TRUE(Remote_GetFileHeld("f.bin", copy, hash, err, listed)) << err.toStdString();
            // The copy is read by name through another QFile, so the data must already have left
            // the buffer of the one held here.
            EXPECT_EQ(readFile(copy.fileName()), version);
        } else {
            // In the cases without an echo the total gives it away: 3001000 or 2500000 bytes
            // instead of 3000000.
            EXPECT_THROW(Remote_GetFileHeld("f.bin", copy, hash, err, listed), WebFileChanged);
            EXPECT_FALSE(QFile::exists(copy.fileName())) << "the partial copy stayed";
        }
        // The condition goes with every block, the first included, and stands at the end of the
        // body.
        for (const ReceivedRequest& request : server.requests()) {
            EXPECT_TRUE(request.body.endsWith("&if_modif=1700000000&if_size=3000000"))
                << request.body.left(120).toStdString();
        }
        // The next round uses the same path and must not find this copy there.
        copy.remove();
    }
}

// Collects uploaded parts the way the site stores them.
// Each part names where it goes and the whole file's length: `placements` holds
// "offset/filelen" of every part.
struct PartStore {
    QList<QByteArray> operations;
    QList<QByteArray> placements;
    QByteArray stored;

    // The handler keeps a pointer to this object, so the store has to outlive the server; the test
    // declares it first for that reason.
    LocalHttpServer::Handler handler() {
        return [this](const ReceivedRequest& request) {
            const auto fields = formFields(request.body);
            operations.append(fields.value("opertype"));
            placements.append(fields.value("offset") + "/" + fields.value("filelen"));
            // Each part is decoded by itself. A full part of 524288 bytes is not a multiple of 3,
            // so its Base64 ends in padding and the texts could not simply be joined.
            const QByteArray data = QByteArray::fromBase64(fields.value("filedata"));
            // The first part replaces what is stored and later ones are appended, so a wrong
            // operation would show as stale or lost bytes.
            if (fields.value("opertype") == "new") {
                stored = data;
            } else {
                stored += data;
            }
            return ScriptedAnswer::envelope("0", "1700000123");
        };
    }
};

TEST(FileUpload, SendsPartsOfTheTransferBlockWithTheirBase64Intact) {
    struct Case {
        qsizetype size;
        QList<QByteArray> operations;
    };
    // The sizes surround the transfer block: 524289 bytes make a full part and one of a single
    // byte, and 1300000 make two full parts and one of 251424. An empty file still sends one part.
    const Case cases[] = {{1, {"new"}},
                          {524288, {"new"}},
                          {524289, {"new", "add"}},
                          {1300000, {"new", "add", "add"}},
                          {0, {"new"}}};
    for (const Case& c : cases) {
        PartStore store;
        // Old content stands in the store, so an upload that did not begin with "new" would leave
        // it in front.
        store.stored = "stale content";
        LocalHttpServer server(store.handler());
        WebSession session(server.address());
        glngTransferBlock = 524288;
        const QByteArray content = randomBytes(c.size);
        const QString local = scratchPath("upload.bin");
        writeFile(local, content);
        QString err;
        qint64 answer = 0;
        ASSERT_TRUE(Remote_PutFile("up/file.bin", local, err, answer)) << err.toStdString();
        EXPECT_EQ(store.operations, c.operations) << c.size;
        // The offset counts bytes of the file and not of its Base64. The third part of 1300000
        // bytes is placed at "1048576/1300000".
        for (int part = 0; part < store.placements.size(); ++part) {
            EXPECT_EQ(store.placements.at(part),
                      QByteArray::number(part * 524288) + "/" + QByteArray::number(c.size))
                << c.size << " part " << part;
        }
        EXPECT_EQ(store.stored, content) << c.size << ": an empty file empties the web file too";
        // The number in the site's last answer is handed back to the caller.
        EXPECT_EQ(answer, 1700000123);
    }
}

TEST(FileUpload, BodyCarriesTheFieldsInOrderWithTheDataPercentEncoded) {
    LocalHttpServer server;
    WebSession session(server.address(), "acc", "pw");
    glngWebDatabase = 2;
    // 0xFB 0xEF 0xFF encodes to "++//".
    const QString local = scratchPath("plus.bin");
    writeFile(local, QByteArray("\xfb\xef\xff", 3));
    QString err;
    qint64 answer = 0;
    server.setHandler([](const ReceivedRequest&) { return ScriptedAnswer::envelope("0", "5"); });
    ASSERT_TRUE(Remote_PutFile("a b.gz", local, err, answer, true));
    EXPECT_EQ(server.requests().first().target, "/sync/putfile.php");
    // The upload's name is new at every upload: 32 hexadecimal digits.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$")
                    .match(QString::fromLatin1(server.requests().first().field("upload")))
                    .hasMatch());
    // The plus signs must travel as %2B, because form decoding reads a bare '+' as a space and the
    // Base64 would be damaged. The random upload name is replaced by "*" to allow an exact
    // comparison.
    EXPECT_EQ(server.requests().first().bodyWithoutUploadName(),
              "ACCOUNT=acc&PASSWD=pw&DB=2&file=a%20b%2Egz&opertype=new&offset=0&filelen=3&upload=*&"
              "filedata=%2B%2B%2F%2F&"
              "IsSync=1");
}

TEST(FileUpload, FailuresNameTheFileAndRaise) {
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        QString reason;
    };
    // The last two answers are well-formed: a code of 0 still needs a number as its description,
    // and any other code makes the description the error text.
    const Case cases[] = {
        {"page instead of the answer", ScriptedAnswer::xml(""), "Risposta HTTP invalida:"},
        {"http error", {502, "Bad Gateway", {}, false}, "Errore HTTP : Bad Gateway status = 502"},
        {"not a number", ScriptedAnswer::envelope("0", "ok"),
         "Risposta HTTP invalida - Descrizione invalida di errore 0(ok) (dovrebbe essere int4) "
         "=ok"},
        {"refused", ScriptedAnswer::envelope("5", "disk full"), "Errore Database Web :disk full"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest&) { return c.answer; });
        WebSession session(server.address());
        const QString local = scratchPath("u.bin");
        writeFile(local, "data");
        QString err;
        qint64 answer = 0;
        EXPECT_THROW(Remote_PutFile("r.bin", local, err, answer), CorvaneError) << c.what;
        // Unlike in a download's error, a line break stands between the source and the reason.
        EXPECT_EQ(err, "Supporto: Remote_PutFile:\r\n" + c.reason + "\r\nFILE:r.bin") << c.what;
    }
    {
        // A missing local file is found before anything is sent, so the server must have received
        // no request.
        LocalHttpServer server;
        WebSession session(server.address());
        QString err;
        qint64 answer = 0;
        const QString missing = scratchPath("missing.bin");
        EXPECT_THROW(Remote_PutFile("r.bin", missing, err, answer), CorvaneError);
        EXPECT_EQ(err, "Supporto: Remote_PutFile:\r\nL'archivio non esiste : " + missing +
                           "\r\nFILE:r.bin");
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

// A last part the site answers with a failure may still have reached it whole (the answer to
// an earlier attempt was lost): the upload asks the site for the file and counts as stored
// when the site holds exactly what was sent. An earlier part's failure is not asked about.
TEST(FileUpload, AFailedLastPartCountsAsStoredWhenTheSiteHoldsTheWholeFile) {
    struct Case {
        const char* what;
        qsizetype size;
        // Parts are counted from 0. 1300000 bytes go up as parts 0, 1 and 2, so 2 is the last one
        // and 1 an earlier one.
        int failingPart;
        bool siteHoldsIt;
        bool stored;
    };
    const Case cases[] = {
        {"the last part refused, the site holds the file", 1300000, 2, true, true},
        {"a one-part file refused, the site holds it", 1000, 0, true, true},
        {"the last part refused, the site holds another file", 1300000, 2, false, false},
        {"an earlier part refused", 1300000, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray content = randomBytes(c.size);
        int parts = 0;
        int reads = 0;
        LocalHttpServer server([&](const ReceivedRequest& request) {
            // Reads are answered before the part counter is touched, so they do not shift the
            // number of the failing part.
            if (request.path() == "/sync/getfile.php") {
                ++reads;
                const qint64 offset = request.field("offset").toLongLong();
                // The other file has the same size, so only a comparison of the content can tell
                // that the upload is not the one stored.
                const QByteArray held = c.siteHoldsIt ? content : randomBytes(c.size);
                return ScriptedAnswer::envelope(
                    "0", QString::fromLatin1(held.mid(offset, 2097152).toBase64()));
            }
            return parts++ == c.failingPart
                       ? ScriptedAnswer::envelope("3", "Upload not begun: r.bin")
                       : ScriptedAnswer::envelope("0", "1700000123");
        });
        WebSession session(server.address());
        glngTransferBlock = 524288;
        const QString local = scratchPath("u.bin");
        writeFile(local, content);
        QString err;
        // Starting at -1 shows that the 0 expected below was set by the call.
        qint64 answer = -1;
        if (c.stored) {
            EXPECT_TRUE(Remote_PutFile("r.bin", local, err, answer)) << err.toStdString();
            EXPECT_TRUE(err.isEmpty());
            EXPECT_EQ(answer, 0) << "the time of the stored file is not known";
        } else {
            EXPECT_THROW(Remote_PutFile("r.bin", local, err, answer), CorvaneError);
            // When the site's copy does not settle the matter, the error raised is that of the
            // refused part and not one about the reading.
            EXPECT_EQ(err,
                      "Supporto: Remote_PutFile:\r\nErrore Database Web :Upload not begun: "
                      "r.bin\r\nFILE:r.bin");
        }
        // The site is asked for the file when the failing part was the last: part 2 of the large
        // file, or the single part of the 1000-byte one. A failure of part 1 must cause no read.
        EXPECT_EQ(reads > 0, c.failingPart == 2 || c.size == 1000);
    }
}

TEST(FileUpload, UnattendedRunGivesUpAfterSevenAttempts) {
    // Nothing listens at this address, so each attempt ends at once with a refused connection.
    WebSession session(LocalHttpServer::unusedAddress());
    gblnSilentMode = true;
    const QString local = scratchPath("u.bin");
    writeFile(local, "data");
    QString err;
    qint64 answer = 0;
    EXPECT_THROW(Remote_PutFile("r.bin", local, err, answer), CorvaneError);
    EXPECT_EQ(err, "Supporto: Remote_PutFile:\r\nErrore HTTP: Connection refused\r\nFILE:r.bin");
    // A wait lies between two attempts and none follows the last, so seven attempts make six
    // waits.
    EXPECT_EQ(session.waits.size(), 6);
}

// The order-import library, fetched from a site that misbehaves.
class LibraryDownload : public ::testing::Test {
  protected:
    // The download takes the library's name and class from these globals. The folder is removed
    // because a library or a partial file from an earlier test would upset the checks of what is
    // left there.
    void SetUp() override {
        gstrDllName = QStringLiteral("libcorvane_test.so");
        gstrDllClass = QStringLiteral("Test.ImportOrdini");
        QDir(corvane::web::ImportLibraryFolder()).removeRecursively();
    }
    // The names are emptied so that tests outside this fixture do not find a library to fetch.
    void TearDown() override {
        gstrDllName.clear();
        gstrDllClass.clear();
    }
};

TEST_F(LibraryDownload, StopsAtTheSizeLimitWhateverTheSiteSaysOfTheSize) {
    // The site answers the question of a byte at the limit with nothing, then gives block
    // after block.
    const QByteArray block(kDownloadBlockSize, 'x');
    // The server has four blocks more than the limit allows, so the download must stop by its own
    // count and not because the data ends.
    const qint64 served = corvane::web::kLargestImportLibrary + 4 * kDownloadBlockSize;
    qint64 largestOffset = 0;
    LocalHttpServer server([&](const ReceivedRequest& request) {
        const auto fields = formFields(request.body);
        const qint64 offset = fields.value("offset").toLongLong();
        const qint64 length = fields.value("bufflen").toLongLong();
        // Requests for a single byte are the question about the size, which is asked far into the
        // file. Counting them would spoil the largest offset.
        if (length == kDownloadBlockSize) {
            largestOffset = std::max(largestOffset, offset);
        }
        const bool probe = length == 1;
        return ScriptedAnswer::envelope(
            "0", probe || offset >= served ? QString() : QString::fromLatin1(block.toBase64()));
    });
    WebSession session(server.address());
    EXPECT_FALSE(AddDLLFileFromWeb());
    // A block may still be asked for at the limit itself, which is how the client can notice that
    // there is more, but not beyond it.
    EXPECT_LE(largestOffset, corvane::web::kLargestImportLibrary);
    EXPECT_FALSE(QFileInfo::exists(corvane::web::ImportLibraryPath(gstrDllName)));
    // Hidden entries are listed too, because the file being downloaded has a name that begins with
    // a dot.
    EXPECT_EQ(QDir(corvane::web::ImportLibraryFolder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(LibraryDownload, AFolderWhereTheDownloadGoesIsNoHindrance) {
    const QByteArray library = randomBytes(1000);
    LocalHttpServer server(serveFile(library));
    WebSession session(server.address());
    const QString incoming =
        corvane::web::ImportLibraryFolder() + QStringLiteral("/.incoming-") + gstrDllName;
    // The folder has another one inside it, so a plain removal of a file or of an empty folder
    // would not clear the path.
    ASSERT_TRUE(QDir().mkpath(incoming + QStringLiteral("/inside")));
    EXPECT_TRUE(AddDLLFileFromWeb())
        << session.shellUi.log.toStdString() << session.shellUi.messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(corvane::web::ImportLibraryPath(gstrDllName)), library);
    // After the installation nothing is left under the temporary name, neither the folder nor the
    // download.
    EXPECT_FALSE(QFileInfo::exists(incoming));
}

}  // namespace
