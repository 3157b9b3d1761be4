/*
 * Sends files and folders to the reference site and back, and checks the result twice: through the
 * remote functions and directly in the account's folder on disk. Each test opens its own session
 * first, since the remote calls work with its address and login. Failures are looked for in two
 * places, the thrown CorvaneError and the text left in `err`. The tests that store files remove
 * them again at the end.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "corvane/shared/errors.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/remote_folders.h"
#include "tests/support/scratch.h"
#include "tests/web/reference_site.h"
#include "tests/web/web_session.h"

namespace {

// The generator fills whole 4-byte words and the loop fills the rest from the index. For 1300001
// bytes, 325000 words cover 1300000, and the last byte gets the low byte of 1300000, which is 32.
// Without the loop the tail would stay uninitialized.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i) {
        bytes[i] = static_cast<char>(i);
    }
    return bytes;
}

// The marker keeps a missing file apart from an empty one, which the tests for empty files depend
// on.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opening for writing cuts an existing file to nothing, so empty content really empties it. A
// failed ASSERT leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The listing's row of `name`, or -1.
int rowOf(const WebListing& listing, const QString& name) {
    for (int row = 0; row < listing.rowCount(); ++row) {
        if (listing.value(row, "fname") == name) {
            return row;
        }
    }
    return -1;
}

TEST(SiteFolders, FileGoesUpInPartsIsListedComesBackIdenticalAndIsRemoved) {
    WebSession session(siteAddress(), kAccount, kPassword);
    // With this block size the 1300001 bytes go up as two parts of 524288 and one of 251425, so
    // both full parts and a shorter last one are joined on the site.
    glngTransferBlock = 524288;
    // The spaces and the "&" have to survive the request, where a bare "&" would begin a new
    // field.
    const QString folder = "web tests & more/sub";
    QString err;
    qint64 created = 0;
    try {
        Remote_RmDir("web tests & more", err);
    } catch (const CorvaneError&) {
        // not there from an earlier run
    }
    // The parent was removed just above, so one call has to create both levels.
    ASSERT_TRUE(Remote_MkDir(folder, err, created)) << err.toStdString();
    EXPECT_GT(created, 0);
    EXPECT_TRUE(QFileInfo(accountFolder("files") + "/" + folder).isDir());

    // Three parts, "+" and "/" in the Base64 of nearly every one.
    const QByteArray content = randomBytes(1300001);
    const QString local = scratchPath("upload.bin");
    writeFile(local, content);
    qint64 stored = 0;
    ASSERT_TRUE(Remote_PutFile(folder + "/data.bin", local, err, stored)) << err.toStdString();
    EXPECT_EQ(readFile(accountFolder("files") + "/" + folder + "/data.bin"), content);

    WebListing listing;
    // The listing goes down into subfolders and names entries relative to the folder asked for,
    // hence "sub/data.bin".
    ASSERT_TRUE(Remote_Dir("web tests & more", listing, err)) << err.toStdString();
    const int subRow = rowOf(listing, "sub");
    const int fileRow = rowOf(listing, "sub/data.bin");
    ASSERT_GE(subRow, 0);
    ASSERT_GE(fileRow, 0);
    // 1 marks a folder and 0 a file.
    EXPECT_EQ(listing.value(subRow, "dtype"), "1");
    EXPECT_EQ(listing.value(fileRow, "dtype"), "0");
    EXPECT_EQ(listing.value(fileRow, "last_modif")->toLongLong(), stored);
    EXPECT_EQ(listing.value(fileRow, "size")->toLongLong(), content.size());
    // Times are in seconds since 1970. Two minutes are allowed between the upload and this check,
    // or between the two clocks.
    EXPECT_LE(qAbs(stored - QDateTime::currentSecsSinceEpoch()), 120);

    const QString copy = scratchPath("copy.bin");
    qint64 lastModified = 0;
    ASSERT_TRUE(Remote_GetFile(folder + "/data.bin", copy, err, lastModified)) << err.toStdString();
    EXPECT_EQ(QFileInfo(copy).size(), content.size());
    EXPECT_EQ(readFile(copy), content);
    EXPECT_GT(lastModified, 0);

    ASSERT_TRUE(Remote_Unlink(folder + "/data.bin", err)) << err.toStdString();
    ASSERT_TRUE(Remote_Dir(folder, listing, err));
    EXPECT_EQ(listing.rowCount(), 0);
    // The folder "sub" is still inside, so the removal has to take the contents along.
    ASSERT_TRUE(Remote_RmDir("web tests & more", err)) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(accountFolder("files") + "/web tests & more"));
    // The call throws and also fills `err`, so callers can use either one.
    EXPECT_THROW(Remote_Dir("web tests & more", listing, err), CorvaneError);
    EXPECT_TRUE(err.startsWith("Errore Database Web :")) << err.toStdString();
    EXPECT_EQ(glngWebDatabase, 1);
}

TEST(SiteFolders, EmptyLocalFileEmptiesTheWebFile) {
    WebSession session(siteAddress(), kAccount, kPassword);
    const QString local = scratchPath("some.txt");
    writeFile(local, "some content");
    QString err;
    qint64 stored = 0;
    ASSERT_TRUE(Remote_PutFile("empty.txt", local, err, stored)) << err.toStdString();
    writeFile(local, "");
    // There are no bytes to send, yet the earlier "some content" must not stay on the site. The
    // download below checks the same in the other direction, over a local file that holds "old".
    ASSERT_TRUE(Remote_PutFile("empty.txt", local, err, stored)) << err.toStdString();
    EXPECT_EQ(readFile(accountFolder("files") + "/empty.txt"), "");

    const QString copy = scratchPath("empty-copy.txt");
    writeFile(copy, "old");
    qint64 lastModified = 0;
    ASSERT_TRUE(Remote_GetFile("empty.txt", copy, err, lastModified));
    EXPECT_EQ(readFile(copy), "");
    ASSERT_TRUE(Remote_Unlink("empty.txt", err));
}

TEST(SiteFolders, MissingWebFileLeavesTheLocalCopyAlone) {
    WebSession session(siteAddress(), kAccount, kPassword);
    const QString local = scratchPath("keep.txt");
    writeFile(local, "keep me");
    QString err;
    qint64 lastModified = 0;
    // The local file may only be replaced once the site has answered well; opening it for writing
    // any earlier would lose "keep me". The error names the web path on a line of its own.
    EXPECT_THROW(Remote_GetFile("no/such/file.txt", local, err, lastModified), CorvaneError);
    EXPECT_TRUE(err.startsWith("Supporto: Remote_GetFile:Errore Database Web :"))
        << err.toStdString();
    EXPECT_TRUE(err.endsWith("\r\nFILE:no/such/file.txt"));
    EXPECT_EQ(readFile(local), "keep me");
    EXPECT_THROW(Remote_Unlink("no/such/file.txt", err), CorvaneError);
    // A path that climbs out of the account's folder is refused like a missing one.
    EXPECT_THROW(Remote_Dir("../outside", *std::make_unique<WebListing>(), err), CorvaneError);
}

}  // namespace
