#include <gtest/gtest.h>

#include <QSqlQuery>

#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// A two-way profile (the source wins conflicts) between a SQLite file and a MariaDB table
// through ODBC, run as `corvane /Misure/n`. `server` is the MariaDB side; `file` the other.
class TwoWaySettle : public testing::Test {
  protected:
    // `serverIsSource`: the MariaDB table is the profile's source. Both tables are `misure`
    // keyed by k, with the columns `fileColumns` and `serverColumns` declare.
    void make(const QString& name, bool serverIsSource, const QString& fileColumns,
              const QString& serverColumns, const QStringList& mapped) {
        home_ = std::make_unique<ProfileHome>(name);
        const QString fileConnect = NewJetFile(name + QStringLiteral(".db"));
        QString error;
        const QString odbc = createSourceDatabase(kSources[0], name.toLower(), &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        const QString serverConnect =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        ASSERT_TRUE(file_.Open(fileConnect));
        ASSERT_TRUE(server_.Open(serverConnect)) << server_.LastError().toStdString();
        ExecOn(file_, QStringLiteral("CREATE TABLE misure (%1)").arg(fileColumns));
        ExecOn(server_, QStringLiteral("CREATE TABLE misure (%1)").arg(serverColumns));
        for (platform::ado::Connection* side : {&file_, &server_}) {
            ExecOn(*side, QStringLiteral("CREATE TABLE scritture (n int)"));
            ExecOn(*side, QStringLiteral("INSERT INTO scritture VALUES (0)"));
            for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
                ExecOn(*side, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON misure FOR EACH "
                                             "ROW BEGIN UPDATE scritture SET n = n + 1; END")
                                  .arg(QLatin1String(event)));
            }
        }
        const auto add = [&](int id, const QString& connect, bool server) {
            home_->addConnection(id, connect, server ? QStringLiteral("`") : QStringLiteral("["),
                                 server ? QStringLiteral("`") : QStringLiteral("]"));
        };
        add(1, serverIsSource ? serverConnect : fileConnect, serverIsSource);
        add(2, serverIsSource ? fileConnect : serverConnect, !serverIsSource);
        for (const QString& column : mapped) {
            home_->addField(1, QStringLiteral("misure"), column, QStringLiteral("misure"), column,
                            column == QLatin1String("k"));
        }
        home_->addProfile(1, QStringLiteral("Misure"), 1, 0);
        CloseLocalConnections();
    }
    void TearDown() override {
        file_.Close();
        server_.Close();
        home_.reset();
    }

    int run(QString* errors = nullptr) {
        return home_->runUnattended(QStringLiteral("Misure"), {}, errors);
    }
    static int writes(platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT n FROM scritture")).value(0).toInt();
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection file_;
    platform::ado::Connection server_;
};

// The file's rows with their doubles to 17 digits, as SQLite itself holds them.
QStringList FileRows(platform::ado::Connection& file) {
    return Lines(file, QStringLiteral("SELECT k, printf('%!.17g', r), '[' || t || ']', n FROM "
                                      "misure ORDER BY k"));
}

// A destination that stores fewer digits (float) and no trailing blanks (char) than the source
// gives: the source keeps its own values through runs with nothing changed and through an edit
// of another column on the destination.
TEST_F(TwoWaySettle, TheDestinationsLossyValuesNeverComeBackToTheSource) {
    make(QStringLiteral("settle_lossy"), false,
         QStringLiteral("k integer NOT NULL PRIMARY KEY, r real, t varchar(30), n varchar(30)"),
         QStringLiteral("k int NOT NULL PRIMARY KEY, r float, t char(30), n varchar(30)"),
         {QStringLiteral("k"), QStringLiteral("r"), QStringLiteral("t"), QStringLiteral("n")});
    ExecOn(file_, QStringLiteral("INSERT INTO misure VALUES (1, 123456789012345.67, 'abc   ', "
                                 "'uno'), (2, 1.0 / 3, 'x', 'due'), (3, 99999.99, ' ', 'tre')"));
    const QStringList source = FileRows(file_);
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    ASSERT_EQ(Lines(server_, QStringLiteral("SELECT COUNT(*) FROM misure")),
              QStringList{QStringLiteral("3")});
    const int sourceWrites = writes(file_);
    const int destinationWrites = writes(server_);

    for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(run(), 0) << home_->logs().toStdString();
        EXPECT_EQ(FileRows(file_), source) << "a run with nothing changed rewrote the source";
        EXPECT_EQ(writes(file_), sourceWrites) << "a run with nothing changed wrote the source";
        EXPECT_EQ(writes(server_), destinationWrites)
            << "a run with nothing changed wrote the destination";
    }

    ExecOn(server_, QStringLiteral("UPDATE misure SET n = 'one' WHERE k = 1"));
    ExecOn(server_, QStringLiteral("UPDATE misure SET n = 'three' WHERE k = 3"));
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    QStringList edited = source;
    edited[0].replace(QStringLiteral("|uno"), QStringLiteral("|one"));
    edited[2].replace(QStringLiteral("|tre"), QStringLiteral("|three"));
    EXPECT_EQ(FileRows(file_), edited) << "columns the destination did not change came back";
    const int afterEdit[] = {writes(file_), writes(server_)};
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    EXPECT_EQ(FileRows(file_), edited);
    EXPECT_EQ(writes(file_), afterEdit[0]);
    EXPECT_EQ(writes(server_), afterEdit[1]) << "the edit went back to the destination";
}

// An edit the source refuses stays on the destination and is tried again at every run, each
// of which names the row in its log and says so on its standard error; it is never overwritten
// with the source's value. Once the source can take it, it arrives.
TEST_F(TwoWaySettle, AnEditTheSourceRefusesStaysAndIsTriedAgain) {
    make(QStringLiteral("settle_refused"), true,
         QStringLiteral("k integer NOT NULL PRIMARY KEY, piccolo integer, n varchar(30)"),
         QStringLiteral("k int NOT NULL PRIMARY KEY, piccolo tinyint, n varchar(30)"),
         {QStringLiteral("k"), QStringLiteral("piccolo"), QStringLiteral("n")});
    ExecOn(server_, QStringLiteral("INSERT INTO misure VALUES (1, 5, 'uno'), (2, 6, 'due')"));
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    ExecOn(file_, QStringLiteral("UPDATE misure SET piccolo = 1000, n = 'mille' WHERE k = 1"));

    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const QString named = QStringLiteral("(k = 1)");
        const qsizetype namedBefore = home_->logs().count(named);
        QString errors;
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_TRUE(errors.startsWith(QStringLiteral(
            "Corvane /Misure/n terminato con avvisi: record lasciati fuori: 1 (log: ")))
            << errors.toStdString();
        EXPECT_GT(home_->logs().count(named), namedBefore) << home_->logs().toStdString();
        EXPECT_EQ(Lines(file_, QStringLiteral("SELECT k, piccolo, n FROM misure ORDER BY k")),
                  (QStringList{QStringLiteral("1|1000|mille"), QStringLiteral("2|6|due")}));
        EXPECT_EQ(Lines(server_, QStringLiteral("SELECT k, piccolo, n FROM misure ORDER BY k")),
                  (QStringList{QStringLiteral("1|5|uno"), QStringLiteral("2|6|due")}));
    }

    ExecOn(file_, QStringLiteral("UPDATE misure SET piccolo = 100 WHERE k = 1"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    EXPECT_EQ(errors, QString());
    EXPECT_EQ(Lines(server_, QStringLiteral("SELECT k, piccolo, n FROM misure ORDER BY k")),
              (QStringList{QStringLiteral("1|100|mille"), QStringLiteral("2|6|due")}));
    EXPECT_EQ(Lines(file_, QStringLiteral("SELECT k, piccolo, n FROM misure ORDER BY k")),
              (QStringList{QStringLiteral("1|100|mille"), QStringLiteral("2|6|due")}));
}

// A refused edit stays pending when the other side changes another column of its row: the
// other side's change arrives, the refused edit is named and counted at every run and kept
// where it was made, and once the source can take it, both sides end equal.
TEST_F(TwoWaySettle, ARefusedEditStaysPendingThroughAnEditOfAnotherColumn) {
    make(QStringLiteral("settle_pending"), true,
         QStringLiteral("k integer NOT NULL PRIMARY KEY, piccolo integer, n varchar(30), altro "
                        "varchar(30)"),
         QStringLiteral("k int NOT NULL PRIMARY KEY, piccolo tinyint, n varchar(30), altro "
                        "varchar(30)"),
         {QStringLiteral("k"), QStringLiteral("piccolo"), QStringLiteral("n"),
          QStringLiteral("altro")});
    ExecOn(server_, QStringLiteral("INSERT INTO misure VALUES (1, 5, 'uno', 'a'), (2, 6, 'due', "
                                   "'b')"));
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    ExecOn(file_, QStringLiteral("UPDATE misure SET piccolo = 1000, n = 'BAD edit' WHERE k = 1"));
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    ExecOn(server_, QStringLiteral("UPDATE misure SET altro = 'sorgente' WHERE k = 1"));

    const QString sql = QStringLiteral("SELECT k, piccolo, n, altro FROM misure ORDER BY k");
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const qsizetype namedBefore = home_->logs().count(QStringLiteral("(k = 1)"));
        QString errors;
        ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("record lasciati fuori: 1")))
            << errors.toStdString();
        EXPECT_GT(home_->logs().count(QStringLiteral("(k = 1)")), namedBefore);
        EXPECT_EQ(Lines(server_, sql),
                  (QStringList{QStringLiteral("1|5|uno|sorgente"), QStringLiteral("2|6|due|b")}));
        EXPECT_EQ(Lines(file_, sql), (QStringList{QStringLiteral("1|1000|BAD edit|sorgente"),
                                                  QStringLiteral("2|6|due|b")}));
    }

    ExecOn(file_, QStringLiteral("UPDATE misure SET piccolo = 42 WHERE k = 1"));
    QString errors;
    ASSERT_EQ(run(&errors), 0) << home_->logs().toStdString();
    EXPECT_EQ(errors, QString());
    for (platform::ado::Connection* side : {&server_, &file_}) {
        EXPECT_EQ(Lines(*side, sql), (QStringList{QStringLiteral("1|42|BAD edit|sorgente"),
                                                  QStringLiteral("2|6|due|b")}));
    }
}

// A work database made when a big-integer column got a double work column (which rounds
// beyond 2^53) gets one that keeps whole numbers whole at its next run, its rows kept, and
// that run carries the source's exact value to the destination.
TEST_F(TwoWaySettle, AnOlderWorkDatabaseStopsRoundingBigIntegers) {
    make(QStringLiteral("settle_whole"), false,
         QStringLiteral("k integer NOT NULL PRIMARY KEY, big integer, n varchar(30)"),
         QStringLiteral("k int NOT NULL PRIMARY KEY, big bigint, n varchar(30)"),
         {QStringLiteral("k"), QStringLiteral("big"), QStringLiteral("n")});
    ExecOn(file_, QStringLiteral("INSERT INTO misure VALUES (1, 5, 'uno')"));
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    // As an older release left them: double columns, the value rounded on both sides.
    ExecOn(file_, QStringLiteral("UPDATE misure SET big = 123456789012345678"));
    ExecOn(server_, QStringLiteral("UPDATE misure SET big = 123456789012345680"));
    {
        platform::ado::Connection work;
        ASSERT_TRUE(work.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                              home_->home + QStringLiteral("/DB1/DB.mdb")));
        for (const char* table :
             {"tbl_source", "tbl_source_tmp", "tbl_destination", "tbl_dest_tmp"}) {
            for (const QString& sql :
                 {QStringLiteral("CREATE TABLE old_copy (SyncStatus char(1), k long NOT NULL, big "
                                 "double, n varchar(30), PRIMARY KEY (k))"),
                  QStringLiteral("INSERT INTO old_copy SELECT SyncStatus, k, "
                                 "CAST(123456789012345680 AS REAL), n FROM [%1]")
                      .arg(QLatin1String(table)),
                  QStringLiteral("DROP TABLE [%1]").arg(QLatin1String(table)),
                  QStringLiteral("ALTER TABLE old_copy RENAME TO [%1]")
                      .arg(QLatin1String(table))}) {
                QSqlQuery query(work.Database());
                ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
            }
        }
        ASSERT_EQ(Lines(work, QStringLiteral("SELECT typeof(big) FROM tbl_source")),
                  QStringList{QStringLiteral("real")});
    }
    ASSERT_EQ(run(), 0) << home_->logs().toStdString();
    EXPECT_EQ(Lines(server_, QStringLiteral("SELECT k, big, n FROM misure")),
              QStringList{QStringLiteral("1|123456789012345678|uno")});
    EXPECT_EQ(Lines(file_, QStringLiteral("SELECT k, big, n FROM misure")),
              QStringList{QStringLiteral("1|123456789012345678|uno")});
    platform::ado::Connection work;
    ASSERT_TRUE(work.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                          home_->home + QStringLiteral("/DB1/DB.mdb")));
    EXPECT_EQ(Lines(work, QStringLiteral("SELECT SyncStatus, k, typeof(big), big FROM tbl_source "
                                         "UNION ALL SELECT SyncStatus, k, typeof(big), big FROM "
                                         "tbl_destination")),
              (QStringList{QStringLiteral("S|1|integer|123456789012345678"),
                           QStringLiteral("S|1|integer|123456789012345678")}));
}

}  // namespace
