/*
 * Runs one synchronization profile between two real MariaDB databases and checks which rows arrive
 * when the destination's CHECK constraint turns some away. The fixture builds both databases and
 * registers them, their column pairs and the profile in a temporary home. The test then fills the
 * source with one statement, runs the profile, compares totals and the log, mends the refused rows
 * and runs it again. The two runs share the same home, so the second has only the refused rows
 * left to deliver.
 */
#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/row_batches.h"
#include "corvane/transfer/transfer_run.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// A profile from one MariaDB table to another, whose new rows travel as arrays of values:
// the destination refuses negative amounts, and a refused row (the first, the last, the two
// on either side of a boundary between batches) costs only itself, is named in the log and
// goes with the next run; every other row arrives once, its double and its text exact.
class ArraySend : public testing::Test {
  protected:
    void SetUp() override {
        // These flags are process-wide, so they are saved before any assertion can leave SetUp;
        // TearDown runs even then and puts them back.
        silent_ = gblnSilentMode;
        mail_ = gblnMailOnSyncError;
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        home_ = std::make_unique<ProfileHome>(QStringLiteral("array_send"));
        for (int side = 0; side < 2; ++side) {
            QString error;
            const QString odbc =
                createSourceDatabase(kSources[0], QStringLiteral("arraysend%1").arg(side), &error);
            ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
            const QString connect =
                QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
            ASSERT_TRUE(sides_[side].Open(connect)) << sides_[side].LastError().toStdString();
            home_->addConnection(side + 1, connect, QStringLiteral("`"), QStringLiteral("`"));
            // The server is asked for the database's name because summary() joins across both
            // databases over one connection and must qualify the source table.
            names_[side] = Lines(sides_[side], QStringLiteral("SELECT DATABASE()")).value(0);
        }
        ExecOn(sides_[0], QStringLiteral("CREATE TABLE articoli (k int NOT NULL PRIMARY KEY, d "
                                         "double, nome varchar(50))"));
        ExecOn(sides_[1], QStringLiteral("CREATE TABLE prodotti (k int NOT NULL PRIMARY KEY, d "
                                         "double CHECK (d >= 0), nome varchar(50))"));
        for (const char* column : {"k", "d", "nome"}) {
            home_->addField(1, QStringLiteral("articoli"), QLatin1String(column),
                            QStringLiteral("prodotti"), QLatin1String(column), column[0] == 'k');
        }
        home_->addProfile(1, QStringLiteral("Array"), 0, 0);
    }
    void TearDown() override {
        for (platform::ado::Connection& side : sides_) {
            side.Close();
        }
        home_.reset();
        gblnSilentMode = silent_;
        gblnMailOnSyncError = mail_;
    }

    // Rows of the destination, and of them those equal to their source row bit for bit
    // and byte for byte.
    QStringList summary() {
        // BINARY compares the text's bytes, since a collation may hold 'caffe' and 'caffè' equal.
        // The inner join drops a destination row whose key the source lacks, so such a row would
        // not be counted.
        return Lines(sides_[1], QStringLiteral("SELECT COUNT(*), SUM(p.k), SUM(p.d = s.d AND "
                                               "BINARY p.nome = BINARY s.nome) FROM prodotti p "
                                               "JOIN %1.articoli s ON s.k = p.k")
                                    .arg(names_[0]));
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection sides_[2];
    QString names_[2];
    bool silent_ = false;
    bool mail_ = false;
};

TEST_F(ArraySend, RowsRefusedAmongManyNewRowsCostOnlyThemselves) {
    // Stopping 300 rows short of three batches makes the total no multiple of the batch size.
    const int rows = 3 * RowsPerArrayBatch(1) - 300;
    const int boundary = RowsPerArrayBatch(1);
    const QList<int> refused{1, boundary, boundary + 1, rows};
    QStringList negative;
    int sum = 0;
    for (int key : refused) {
        negative << QString::number(key);
        sum += key;
    }
    // The recursive query below adds one row per iteration, so this limit has to stay above
    // `rows`.
    ExecOn(sides_[0], QStringLiteral("SET SESSION max_recursive_iterations = 10000"));
    // Refused keys get d = -k, which the CHECK rejects; the others get k plus a third, which no
    // double holds exactly, so a lossy trip through text would show.
    ExecOn(sides_[0], QStringLiteral("INSERT INTO articoli WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                                     "ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i, CASE WHEN i "
                                     "IN (%2) THEN -i ELSE i + 1e0 / 3e0 END, CONCAT('caffè ', i) "
                                     "FROM n")
                          .arg(rows)
                          .arg(negative.join(QStringLiteral(", "))));
    const int all = rows * (rows + 1) / 2;
    const int sent = rows - static_cast<int>(refused.size());
    ASSERT_TRUE(SyncStepA_new(1)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    // If a batch held 1000 rows, `rows` would be 2700, the refused keys would add up to 4702 and
    // the expected line would be "2696|3641648|2696".
    EXPECT_EQ(summary(), QStringList{QStringLiteral("%1|%2|%1").arg(sent).arg(all - sum)});
    const QString log = RecentLogTexts().join(QLatin1Char('\n'));
    for (int key : refused) {
        EXPECT_TRUE(log.contains(QStringLiteral("The following insert failed:")) &&
                    log.contains(QStringLiteral("(k = %1)").arg(key)))
            << key << "\n"
            << log.toStdString();
    }
    // Only the refused rows are negative, so this changes them alone: key 1 goes from -1 to 1.
    ExecOn(sides_[0], QStringLiteral("UPDATE articoli SET d = -d WHERE d < 0"));
    ASSERT_TRUE(SyncStepA_new(1)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(summary(), QStringList{QStringLiteral("%1|%2|%1").arg(rows).arg(all)});
}

}  // namespace
