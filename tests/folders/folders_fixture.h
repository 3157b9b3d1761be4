#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <filesystem>
#include <memory>

#include "corvane/folders/cartelli.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/web/rowset_listing.h"
#include "platform/ado/connection.h"
#include "platform/appfolder/appfolder.h"
#include "tests/support/scratch.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

// The reference site and the account these tests own.
inline QString folderSiteDir() {
    return qEnvironmentVariable("CORVANE_SITE_DIR");
}

inline QString folderSiteAddress() {
    QFile file(folderSiteDir() + "/address");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

inline const QString kFolderAccount = QStringLiteral("folder_sync_tests");
inline const QString kFolderPassword = QStringLiteral("cartelle & più");

// The account's file store on the site's disk.
inline QString webStore(const QString& relative = {}) {
    const QString root = folderSiteDir() + "/accounts/" + kFolderAccount + "/files";
    return relative.isEmpty() ? root : root + "/" + relative;
}

// Empties the web folder `folder` of the account's file store and creates it again. The site
// keeps names in its code page on its disk, so the folder is removed by those bytes: Qt's own
// removal leaves a name that is no UTF-8 behind.
inline void freshWebStoreFolder(const QString& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(webStore(folder)).toStdString(), ignored);
    ASSERT_TRUE(QDir().mkpath(webStore(folder)));
}

// The name of a web listing's row as the client reads it: the listing writes "&" as "&amp;"
// within a name.
inline QString listedName(const WebListing& listing, int row) {
    return listing.value(row, QStringLiteral("fname"))
        .value_or(QString())
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

inline void writeBytes(const QString& path, const QByteArray& content, int secondsAhead = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    file.close();
    if (secondsAhead != 0) {
        // Whole seconds are what both sides compare: move the time clearly away.
        QFile touched(path);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead),
                                        QFileDevice::FileModificationTime));
    }
}

// Bytes no two calls share: contents that tell every version of a file apart.
inline QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// What the site at `site` answers to `request`, which a proxy in front of it received.
inline QByteArray forwardedAnswer(QNetworkAccessManager& network, const QString& site,
                                  const ReceivedRequest& request) {
    QNetworkRequest forwarded(QUrl(site + QString::fromLatin1(request.target)));
    forwarded.setHeader(QNetworkRequest::ContentTypeHeader, request.headers.value("content-type"));
    QNetworkReply* reply = network.post(forwarded, request.body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A fresh configuration database per test, the account on the site, an interactive
// session whose messages are recorded.
class FoldersTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(folderSiteAddress().isEmpty()) << "no reference site";
        QProcess serve;
        serve.start(qEnvironmentVariable("CORVANE_SOURCE_DIR") + "/site/serve",
                    {folderSiteDir(), "account", kFolderAccount, kFolderPassword});
        ASSERT_TRUE(serve.waitForFinished(60000));
        ASSERT_EQ(serve.exitCode(), 0) << serve.readAllStandardError().toStdString();
    }

    void SetUp() override {
        gstrLanguage = QStringLiteral("italian");
        gblnMailOnSyncError = false;
        const QString path = scratchPath(QString::fromLatin1(
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) +
                             ".mdb";
        QFile::remove(path);
        ASSERT_TRUE(SaveResourceToFile(path));
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(gcnnLocale->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path))
            << gcnnLocale->LastError().toStdString();
        glngTransferBlock = 1048576;
        // The operator confirms what a run asks (a side whose whole folder went empty): these
        // runs empty folders on purpose. A test of the questions answers them itself.
        SetQuestionBoxForTesting([](const QString&, int) { return true; });
    }

    void TearDown() override {
        SetQuestionBoxForTesting({});
        gcnnLocale.reset();
    }

    void execute(const QString& sql) {
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << ": " << gcnnLocale->LastError().toStdString();
    }

    bool tableExists(const QString& name) {
        QSqlQuery query(gcnnLocale->Database());
        query.prepare(
            "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
        query.addBindValue(name);
        return query.exec() && query.next();
    }

    // A local folder of this test, empty.
    QString localFolder(const QString& name) {
        const QString path = scratchPath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

    WebSession session{folderSiteAddress(), kFolderAccount, kFolderPassword};
};
