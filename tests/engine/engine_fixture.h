/*
 * Gives each test a new, open database file to build tables in and read back, and starts it with
 * an empty shell log. SetUp must succeed before the helpers are used, since they all reach the
 * database through the connection it opens. The log belongs to the shared shell object, not to the
 * fixture.
 */
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

#include "corvane/engine/sync_table.h"
#include "corvane/shared/ui.h"
#include "platform/jet/database.h"
#include "platform/jet/ddl.h"
#include "tests/support/qt_printing.h"
#include "tests/support/query_rows.h"
#include "tests/support/scratch.h"

// The work table W as the exploration names it in SQL.
inline const QString kWork = QStringLiteral("[__tmp_tmp_tmp__]");

// A fresh store database per test, with helpers to build tables and read them back.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Counts across all tests in the process, so the first gets store1.mdb and the next
        // store2.mdb.
        static int counter = 0;
        path_ = scratchPath(QStringLiteral("store%1.mdb").arg(++counter));
        // A file of that name may remain from an earlier process, where the count also began at 1.
        QFile::remove(path_);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(path_, &error)) << error.toStdString();
        db_ = platform::jet::Database::open(path_, &error);
        ASSERT_TRUE(db_.isOpen()) << error.toStdString();
        shellUi().setLogText(QString());
    }

    QSqlDatabase store() const { return db_.connection(); }

    void ddl(const QString& statement) {
        QString error;
        // A fatal failure returns only from this helper; the calling test carries on unless it
        // checks for it.
        ASSERT_TRUE(platform::jet::executeDdl(store(), statement, &error)) << error.toStdString();
    }

    void exec(const QString& statement) {
        QSqlQuery q(store());
        ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString() << "\n"
                                       << statement.toStdString();
    }

    // Every row of a query, its values joined by "|", Null written as "~".
    QStringList rows(const QString& select) { return queryRows(store(), select); }

    SyncTableDefinition describe(const QString& table) {
        QString error;
        auto definition = describeSyncTable(store(), table, &error);
        EXPECT_TRUE(definition) << error.toStdString();
        // ASSERT cannot be used in a function returning a value, so a failed description is
        // recorded and an empty definition returned.
        return definition.value_or(SyncTableDefinition{});
    }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    static QString logText() { return shellUi().logText(); }

    QString path_;
    platform::jet::Database db_;
};
