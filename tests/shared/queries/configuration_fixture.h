/*
 * Gives each test its own configuration database and the helpers to fill and query it. SetUp
 * writes the template to a new scratch file and opens it as gcnnLocale, the global connection the
 * tested functions and the helpers share. A derived fixture must call this SetUp before it adds
 * rows, and this TearDown last, since it closes the connection.
 */
#pragma once

#include <gtest/gtest.h>
#include <QFile>
#include <QString>
#include <memory>

#include "corvane/resources/templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/scratch.h"

// A configuration database written from the template, open as gcnnLocale, with a recording
// interface in place of the main window; the session globals are put back afterwards.
class ConfigurationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The counter lives across tests, so each one gets a new path and cannot meet rows left by
        // another.
        static int counter = 0;
        path_ = scratchPath(QStringLiteral("Locale-%1.mdb").arg(++counter));
        QFile file(path_);
        const QByteArray bytes = resources::templateBytes(resources::Template::Locale);
        ASSERT_FALSE(bytes.isEmpty()) << "the Locale.mdb template is missing";
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        // The bytes must be flushed and the file released before the connection opens the same
        // path.
        file.close();
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(gcnnLocale->Open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path_))
            << gcnnLocale->LastError().toStdString();
        gblnSilentMode = false;
        gstrLanguage = QStringLiteral("italian");
    }

    void TearDown() override {
        gcnnLocale.reset();
        gblnSilentMode = false;
        gblnUseSQLServer = false;
        gcnnSQLServer.reset();
    }

    // Runs a statement that must succeed.
    void exec(const QString& sql) {
        // The assertion leaves only this helper: the test is marked as failed but goes on after
        // the call.
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << ": " << gcnnLocale->LastError().toStdString();
    }

    // The first column of the first row of a query, as text ("" without a row).
    QString value(const QString& sql) {
        platform::ado::Recordset rst;
        EXPECT_TRUE(rst.Open(sql, *gcnnLocale)) << sql.toStdString();
        return rst.Eof() ? QString() : rst.Value(0).toString();
    }

    void addSource(const QString& name, const QString& group, const QString& connection,
                   const QString& user = {}, const QString& password = {}) {
        // Several sources may share a group, so the group is inserted only if it is not there yet.
        // Group, user and password go in without doubling and must not contain an apostrophe.
        exec(QStringLiteral("INSERT INTO PRG_Gruppi (ID_Gruppo) SELECT '%1' WHERE NOT EXISTS "
                            "(SELECT 1 FROM PRG_Gruppi WHERE ID_Gruppo = '%1')")
                 .arg(group));
        exec(QStringLiteral("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa, Utente, Pass) "
                            "VALUES ('%1', '%2', '%3', '%4', '%5')")
                 .arg(doubled(name), group, doubled(connection), user, password));
    }

    void addSync(const QString& name, const QString& source, int webDatabase,
                 const QString& alias = {}) {
        exec(QStringLiteral("INSERT INTO PRG_Specifiche (ID_Oggetto, ID_Oggettoa, COD_Fonte, "
                            "SyncDatabase) VALUES ('%1', '%2', '%3', %4)")
                 .arg(doubled(name), doubled(alias), doubled(source))
                 .arg(webDatabase));
    }

    // Takes a copy, so the caller's text stays as it was: "Dell'Ufficio" gives "Dell''Ufficio".
    static QString doubled(QString text) { return text.replace(u'\'', QStringLiteral("''")); }

    QString path_;
    RecordingShellUi ui_;
    // Refers to ui_ and must stay declared after it: it is then built later and destroyed earlier.
    ScopedShellUi scopedUi_{ui_};
};
