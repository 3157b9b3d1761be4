/*
 * Gives a test a work database of its own, freshly created in the scratch folder, with helpers to
 * run statements on it and read its tables as text. The constructor does all the preparation;
 * exec() and rows() then go through the profile's own local connection, so they see the same
 * database as the code under test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "tests/support/scratch.h"

// A profile's work database with the work tables of a composite key (k1 number, k2 text)
// and two value columns, in the scratch folder.
class WorkDatabase {
  public:
    // The id selects the profile, so two objects alive in one test need different ids. The
    // environment variable and the id are set before WorkFolder() is asked for the folder to
    // clear.
    explicit WorkDatabase(qint32 id) {
        qputenv("CORVANE_HOME", scratchPath(QStringLiteral("home")).toUtf8());
        QDir().mkpath(scratchPath(QStringLiteral("home")));
        profile.lngId = id;
        QDir(profile.WorkFolder()).removeRecursively();
        using platform::ado::ColumnDescription;
        const std::vector<ColumnDescription> columns = {
            {QStringLiteral("k1"), {platform::ado::adInteger, 4}},
            {QStringLiteral("k2"), {platform::ado::adVarWChar, 10}},
            {QStringLiteral("descr"), {platform::ado::adVarWChar, 50}},
            {QStringLiteral("prezzo"), {platform::ado::adDouble, 8}},
        };
        // The keys are named in another order and case than the columns, so the tables also depend
        // on names being matched without regard to case.
        EXPECT_TRUE(CreateTables(profile, columns, {QStringLiteral("K2"), QStringLiteral("k1")}));
    }

    void exec(const QString& sql) {
        QSqlQuery query(profile.cnnLocal()->Database());
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // "key:state:descr:prezzo" lines of a table, by key.
    QStringList rows(const QString& table) {
        QStringList out;
        QSqlQuery query(profile.cnnLocal()->Database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT k1, k2, SyncStatus, descr, prezzo FROM ") +
                               table + QStringLiteral(" ORDER BY k1, k2")));
        // Key 1 and "A" make "1A", so a line reads like "1A:0:uno:2.5". NULL is spelled out to
        // tell it from an empty text.
        while (query.next()) {
            QStringList parts;
            parts << query.value(0).toString() + query.value(1).toString();
            for (int i = 2; i < 5; ++i) {
                parts << (query.value(i).isNull() ? QStringLiteral("NULL")
                                                  : query.value(i).toString());
            }
            out << parts.join(QLatin1Char(':'));
        }
        return out;
    }

    clsGeneralData profile;
};
