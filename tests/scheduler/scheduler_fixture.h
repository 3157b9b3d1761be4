/*
 * Prepares the shared state the scheduler code reads through globals: SetUp wipes the application
 * folder, copies the template database into it and opens the copy, so no test sees rows left by
 * another. Tests then fill tables through the SQL helpers and read single values back as text. A
 * derived fixture that adds rows in its own SetUp must call this one first, because the helpers
 * need the open connection.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/appfolder/appfolder.h"
#include "platform/clock/clock.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/template_databases.h"

// A fresh configuration database from the program's template as gcnnLocale, a fixed clock
// (Wednesday 15 May 2024, 10:00) and a recording interface.
class SchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gblnSilentMode = false;
        gstrLanguage = QStringLiteral("italian");
        // Closes the previous connection before its file is deleted with the folder.
        gcnnLocale.reset();
        QDir(platform::appFolder()).removeRecursively();
        setNow(QDate(2024, 5, 15), QTime(10, 0));
        const QString path = platform::appFile(QStringLiteral("Locale.mdb"));
        // A failed assertion leaves SetUp at once; gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(SaveResourceToFile(path));
        gcnnLocale = TemplateDatabases::open(path);
        ASSERT_TRUE(gcnnLocale->IsOpen());
    }

    void TearDown() override {
        gcnnLocale.reset();
        platform::clock::setNowForTesting(std::nullopt);
    }

    static void setNow(const QDate& date, const QTime& time) {
        platform::clock::setNowForTesting(QDateTime(date, time));
    }

    platform::ado::Connection& db() { return *gcnnLocale; }

    // A failed assertion returns from this helper only: the test is marked as failed, but its next
    // statements still run.
    void execute(const QString& sql) {
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << ": " << gcnnLocale->LastError().toStdString();
    }

    // One value of the first row of a query, as text.
    QString scalar(const QString& sql) {
        QSqlQuery query(gcnnLocale->Database());
        if (!query.exec(sql) || !query.next()) {
            // The marker texts keep a missing row or failed query apart from a NULL and from empty
            // text. An aggregate such as group_concat over no rows still returns a row, so it
            // reads as <null>.
            return QStringLiteral("<none>");
        }
        return query.value(0).isNull() ? QStringLiteral("<null>") : query.value(0).toString();
    }

    void addSync(const QString& name, const QString& group = {}, const QString& series = {},
                 const QString& parent = {}) {
        QSqlQuery query(gcnnLocale->Database());
        ASSERT_TRUE(query.prepare(
            QStringLiteral("INSERT INTO [PRG_Specifiche] ([ID_Oggetto], [GroupNr], [TipoSerie], "
                           "[ID_OggettoParent]) VALUES (?, ?, ?, ?)")));
        query.addBindValue(name);
        // An empty group is stored as NULL, not as empty text.
        query.addBindValue(group.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : group);
        query.addBindValue(series);
        query.addBindValue(parent);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    RecordingShellUi ui;
    // Must stay declared after ui: members are destroyed in reverse order, so this scope ends
    // while the recorder still exists.
    ScopedShellUi installed{ui};
};
