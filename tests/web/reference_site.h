#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QString>

// The reference site that the CTest fixture runs, and the account these tests own.
inline QString siteDir() {
    return qEnvironmentVariable("CORVANE_SITE_DIR");
}

inline QString siteAddress() {
    QFile file(siteDir() + "/address");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The account of this test binary, with a password that needs every kind of encoding.
inline const QString kAccount = QStringLiteral("web_client_tests");
inline const QString kPassword = QStringLiteral("p&ss w=rd+%è");

// Creates (or resets) the account once per test binary.
class ReferenceSiteEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_FALSE(siteAddress().isEmpty()) << "no reference site at " << siteDir().toStdString();
        QProcess serve;
        serve.start(qEnvironmentVariable("CORVANE_SOURCE_DIR") + "/site/serve",
                    {siteDir(), "account", kAccount, kPassword});
        ASSERT_TRUE(serve.waitForFinished(60000));
        ASSERT_EQ(serve.exitCode(), 0) << serve.readAllStandardError().toStdString();
    }
};

// The folder of the account's files on the site's disk (its file store, its sync area).
inline QString accountFolder(const QString& area) {
    return siteDir() + "/accounts/" + kAccount.toLower() + "/" + area;
}

#include "corvane/web/remote_sql.h"

// Whether `condition` holds on the current web database: the statement fails otherwise
// (the remote SQL answers no rows, only success or failure).
inline bool webConditionHolds(const QString& condition) {
    QString err;
    return Remote_DoSqlCmd("SELECT IF(" + condition + ", 1, (SELECT 1 UNION SELECT 2))", err);
}
