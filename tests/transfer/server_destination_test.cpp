/*
 * Runs one stored profile end to end against a database opened over ODBC and checks that both
 * tables hold the same rows afterwards. The fixture opens the two databases, then stores
 * connections 1 and 2, the field mapping and profile 1 in home_, because SyncStepA_new is handed
 * nothing but the profile number. The test edits the tables directly, synchronises and reads both
 * sides back as text. Its second round builds on the rows the first one left, so the rounds cannot
 * be swapped.
 */
#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/transfer_run.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// A two-way profile between a SQLite file and a table of each ODBC server, sent row by row
// towards the server and set-based back: new, changed and gone rows of both sides meet, with
// their texts, decimals and dates exact.
class ServerDestination : public testing::TestWithParam<OdbcSource> {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        // The tag goes into the names of the home, the file and the database, so runs for
        // different servers do not share them.
        const QString tag = QString::fromLatin1(GetParam().name).toLower();
        home_ = std::make_unique<ProfileHome>(QStringLiteral("server_destination_") + tag);
        const QString source = NewJetFile(QStringLiteral("server_destination_%1.db").arg(tag));
        QString error;
        const QString odbc =
            createSourceDatabase(GetParam(), QStringLiteral("xsend_") + tag, &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        // The ODBC string is itself a list of pairs split by semicolons; the quotes keep it
        // together as one value.
        const QString destination =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        ASSERT_TRUE(source_.Open(source));
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        CreateArticoli(source_);
        ExecOn(destination_, QStringLiteral("CREATE TABLE prodotti (cod integer NOT NULL, var "
                                            "varchar(10) NOT NULL, descrizione varchar(50), costo "
                                            "decimal(10,2), data %1, PRIMARY KEY (cod, var))")
                                 .arg(QLatin1String(GetParam().types[5])));
        const QString q = QLatin1String(GetParam().quote);
        home_->addConnection(1, source, QStringLiteral("["), QStringLiteral("]"));
        home_->addConnection(2, destination, q, q);
        home_->addArticoliFields(1);
        home_->addProfile(1, QStringLiteral("Server"), 1, 1);
    }
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }
    // The statements carry accented letters and a euro sign, so they must be read as UTF-8 and not
    // as Latin-1.
    static void exec(platform::ado::Connection& c, const char* sql) {
        ExecOn(c, QString::fromUtf8(sql));
    }
    QStringList sourceRows() { return ArticoliRows(source_); }
    // The server's own asText template turns costo and data into text in the form ArticoliRows
    // gives, so that the two lists can be compared line by line.
    QStringList destinationRows() {
        const QString text = QLatin1String(GetParam().asText);
        return Lines(destination_,
                     QStringLiteral("SELECT cod, var, descrizione, %1, %2 FROM "
                                    "prodotti ORDER BY 1, 2")
                         .arg(text.arg(QStringLiteral("costo")), text.arg(QStringLiteral("data"))));
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

TEST_P(ServerDestination, ChangesOfBothSidesMeetExactly) {
    exec(source_,
         "INSERT INTO articoli VALUES (1, 'A', 'Caffè l''\"aroma\" àèìòù', 12.34, '2026-03-04 "
         "05:06:07'), (2, 'A', 'Tè', -0.1, NULL), (3, 'A', 'tre', 3, NULL)");
    exec(destination_, "INSERT INTO prodotti VALUES (9, 'Z', 'dal server €', 99.99, NULL)");
    ASSERT_TRUE(SyncStepA_new(1)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    // Before the run the lists differ, three rows against one, so they can only match once rows
    // have moved in both directions.
    EXPECT_EQ(sourceRows(), destinationRows());

    // The second round touches a different key with each statement, so no row is changed on both
    // sides: 2 and 3 change at the source, 1, 8 and 9 at the server. Rows 3 and 9 must be gone
    // from both sides, which leaves 1, 2 and 8.
    exec(source_, "UPDATE articoli SET nome = 'Orzo', prezzo = 0.3 WHERE codice = 2");
    exec(source_, "DELETE FROM articoli WHERE codice = 3");
    exec(destination_,
         "UPDATE prodotti SET descrizione = 'l''ultima', costo = 1.5, data = "
         "'1999-12-31 23:59:59' WHERE cod = 1");
    exec(destination_, "INSERT INTO prodotti VALUES (8, 'Y', NULL, NULL, NULL)");
    exec(destination_, "DELETE FROM prodotti WHERE cod = 9");
    ASSERT_TRUE(SyncStepA_new(1)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    const QStringList both{"1|A|l'ultima|1.50|1999-12-31 23:59:59", "2|A|Orzo|0.30|NULL",
                           "8|Y|NULL|NULL|NULL"};
    EXPECT_EQ(sourceRows(), both);
    EXPECT_EQ(destinationRows(), both);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerDestination, testing::Values(kSources[0], kSources[2]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
