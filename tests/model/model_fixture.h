/*
 * Gives model tests open configuration databases, a recording user interface and short helpers for
 * running SQL. SetUp opens the databases before a test body runs, and the exec and column forms
 * without a connection then work on gcnnLocale. The forms that take a connection serve other
 * databases, such as the source file a sync reads.
 */
#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

#include "corvane/model/gruppi.h"
#include "corvane/resources/templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/jet/database.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch.h"
#include "tests/support/template_databases.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Locale.mdb and SyncDB.mdb written from their templates and open as gcnnLocale and
// gcnnSyncDB; the session globals are put back afterwards.
class ModelTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override { openConfigurationDatabases(); }

    // The groups are released first, while the connections are still set. A derived fixture that
    // overrides this must call it, or these globals carry over into the next test.
    void TearDown() override {
        gobjGruppi.reset();
        gcnnLocale.reset();
        gcnnSyncDB.reset();
        gcnnSQLServer.reset();
        gblnUseSQLServer = false;
        gblnAppRunning = false;
    }

    static QString jetString(const QString& path) {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    }

    // ASSERT_TRUE returns from this helper only: the test is marked as failed, but its body goes
    // on with the next statement.
    static void exec(platform::ado::Connection& connection, const QString& sql) {
        ASSERT_TRUE(connection.Execute(sql))
            << sql.toStdString() << ": " << connection.LastError().toStdString();
    }
    static void exec(const QString& sql) { exec(*gcnnLocale, sql); }

    // The values of the first column of a query, in order.
    static QStringList column(platform::ado::Connection& connection, const QString& sql) {
        QStringList values;
        platform::ado::Recordset rst;
        EXPECT_TRUE(rst.Open(sql, connection))
            << sql.toStdString() << ": " << rst.LastError().toStdString();
        for (; !rst.Eof(); rst.MoveNext()) {
            // A null becomes the text `<null>`, so a comparison can tell it from an empty string.
            values.append(rst.Value(0).isNull() ? QStringLiteral("<null>")
                                                : rst.Value(0).toString());
        }
        return values;
    }
    static QStringList column(const QString& sql) { return column(*gcnnLocale, sql); }

    // A new SQLite source database with one table of articles.
    QString makeSourceDatabase(const QString& name) {
        const QString path = scratchPath(name);
        // Removing an earlier file of this name means the table starts with just the two rows
        // inserted below.
        QFile::remove(path);
        QString error;
        EXPECT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        auto source = open(path);
        exec(*source,
             QStringLiteral(
                 "CREATE TABLE Articoli (Zeta text(20), prezzo double, Codice text(10) NOT NULL, "
                 "Foto longbinary)"));
        exec(*source, QStringLiteral("INSERT INTO Articoli VALUES ('z1', 1.5, 'A1', NULL)"));
        exec(*source, QStringLiteral("INSERT INTO Articoli VALUES ('z2', 2.5, 'A2', NULL)"));
        return path;
    }

    // Declared before scopedUi_, which is built from it: members are destroyed in reverse order,
    // so the recorder outlives the scope that uses it.
    RecordingUi ui_;
    ScopedShellUi scopedUi_{ui_};
};
