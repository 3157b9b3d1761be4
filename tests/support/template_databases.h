#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <memory>

#include "corvane/resources/templates.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "tests/support/scratch.h"

// For fixtures that work on databases in the scratch folder: files written from the
// program's templates, connections opened the way the program opens them, and the
// configuration databases of a session.
class TemplateDatabases {
  public:
    // The template written as a new file `name` in the scratch folder; its path.
    static QString writeTemplate(resources::Template which, const QString& name) {
        const QString path = scratchPath(name);
        QFile::remove(path);
        QFile file(path);
        const QByteArray bytes = resources::templateBytes(which);
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A connection to the database file at `path`, opened the way the program opens one; a
    // failure to open fails the test.
    static std::unique_ptr<platform::ado::Connection> open(const QString& path) {
        auto connection = std::make_unique<platform::ado::Connection>();
        EXPECT_TRUE(connection->Open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path))
            << connection->LastError().toStdString();
        return connection;
    }

  protected:
    // Locale.mdb and SyncDB.mdb written afresh from their templates and open as gcnnLocale
    // and gcnnSyncDB, with the globals of an interactive session in Italian.
    void openConfigurationDatabases() {
        static int counter = 0;
        ++counter;
        localePath_ = writeTemplate(resources::Template::Locale,
                                    QStringLiteral("Locale-%1.mdb").arg(counter));
        syncDbPath_ = writeTemplate(resources::Template::SyncDB,
                                    QStringLiteral("SyncDB-%1.mdb").arg(counter));
        gcnnLocale = open(localePath_);
        gcnnSyncDB = open(syncDbPath_);
        gblnAppRunning = true;
        gblnSilentMode = false;
        gblnUseSQLServer = false;
        gstrLanguage = QStringLiteral("italian");
    }

    QString localePath_;
    QString syncDbPath_;
};
