#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "corvane/shell/shell_globals.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/transfer/profile_fixture.h"

// A test of a profile from a database file's table into a server's, for each case of `Reaches`
// (its `name`, and its `server`: an OdbcSource). Runs are quiet and mail nothing.
template <typename Reaches>
class FileToServerTest : public testing::TestWithParam<Reaches> {
  protected:
    // The home `prefix_<case>` and a new database file `prefix_fonte_<case>.db`, open as
    // source_; the file's connection string, empty when it did not open.
    QString openFile(const QString& prefix) {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        home_ = std::make_unique<ProfileHome>(prefix + u'_' + tag());
        const QString file = NewJetFile(QStringLiteral("%1_fonte_%2.db").arg(prefix, tag()));
        EXPECT_TRUE(source_.Open(file)) << source_.LastError().toStdString();
        return source_.IsOpen() ? file : QString();
    }
    // A new database `purpose_<case>` of the case's server, open as destination_ through its
    // ODBC driver, which runs `initStatement` at each connection where given (MariaDB's); its
    // connection string, empty when it did not open.
    QString openServer(const QString& purpose, const QString& initStatement = {}) {
        QString error;
        QString odbc =
            createSourceDatabase(*this->GetParam().server, purpose + u'_' + tag(), &error);
        EXPECT_FALSE(odbc.isEmpty()) << error.toStdString();
        if (!initStatement.isEmpty()) {
            odbc += QStringLiteral(";INITSTMT=") + initStatement;
        }
        const QString server =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        EXPECT_TRUE(!odbc.isEmpty() && destination_.Open(server))
            << destination_.LastError().toStdString();
        return destination_.IsOpen() ? server : QString();
    }
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    bool mariaDb() const { return this->GetParam().server->server == OdbcSource::Server::MariaDb; }
    QString tag() const { return QString::fromLatin1(this->GetParam().name).toLower(); }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};
