#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <ostream>

#include "platform/jet/database.h"
#include "platform/jet/ddl.h"
// Readable failure messages for Qt's strings, the same ones the other platform tests print
// (they share one binary, so one definition).
#include "tests/support/qt_printing.h"
#include "tests/support/scratch.h"

// A fresh database file in the scratch folder for each test, opened through the layer.
class JetDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = freshPath();
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(path_, &error)) << error.toStdString();
        database_ = platform::jet::Database::open(path_, &error);
        ASSERT_TRUE(database_.isOpen()) << error.toStdString();
    }

    // A path no test has used yet, named after the running test.
    static QString freshPath(const QString& suffix = QStringLiteral(".mdb")) {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QString name =
            QString::fromUtf8(info->test_suite_name()) + u'_' + QString::fromUtf8(info->name());
        name.replace(u'/', u'_');
        return scratchPath(QStringLiteral("%1_%2%3").arg(name).arg(++counter).arg(suffix));
    }

    QSqlDatabase db() const { return database_.connection(); }

    // Runs plain SQLite statements, failing the test on an error.
    void exec(const QString& statement) const {
        QSqlQuery query(db());
        ASSERT_TRUE(query.exec(statement))
            << statement.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // Runs a Jet DDL statement through the layer, failing the test on an error.
    void jet(const QString& statement) const {
        QString error;
        ASSERT_TRUE(platform::jet::executeDdl(db(), statement, &error))
            << statement.toStdString() << ": " << error.toStdString();
    }

    QVariant scalar(const QString& statement) const {
        QSqlQuery query(db());
        if (!query.exec(statement) || !query.next()) {
            ADD_FAILURE() << statement.toStdString() << ": "
                          << query.lastError().text().toStdString();
            return {};
        }
        return query.value(0);
    }

    // Every row of a query, each as its values joined by "|", Nulls as "<null>".
    QStringList rows(const QString& statement) const {
        QSqlQuery query(db());
        QStringList result;
        if (!query.exec(statement)) {
            ADD_FAILURE() << statement.toStdString() << ": "
                          << query.lastError().text().toStdString();
            return result;
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                values << (query.value(i).isNull() ? QStringLiteral("<null>")
                                                   : query.value(i).toString());
            }
            result << values.join(u'|');
        }
        return result;
    }

    QString schemaOf(const QString& table) const {
        return scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_schema "
                                     "WHERE tbl_name = '%1'")
                          .arg(table))
            .toString();
    }

    QString path_;
    platform::jet::Database database_;
};
