#include <gtest/gtest.h>

#include "corvane/shell/shell_globals.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// A two-way profile between two SQLite files, `corvane /Interi/n`: a text column of each
// side goes into an integer column of the other. A whole number within SQLite's integers
// arrives exact; a row holding one past them, which SQLite would store as the nearest real,
// is refused and named, whichever side is written and whether the row is new or updated,
// leaves what the side holds as it was, and goes again at the next run. Both sides are
// reached through the Jet provider (sent set-based) or through SQLite's ODBC driver (row by
// row).
struct Reach {
    const char* name;
    bool odbc;
};

const Reach kIntegerReaches[] = {{"Jet", false}, {"Odbc", true}};

void PrintTo(const Reach& reach, std::ostream* os) {
    *os << reach.name;
}

class FileIntegers : public testing::TestWithParam<Reach> {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        const QString tag = QString::fromLatin1(GetParam().name).toLower();
        home_ = std::make_unique<ProfileHome>(QStringLiteral("interi_") + tag);
        QString source = NewJetFile(QStringLiteral("interi_fonte_%1.db").arg(tag));
        QString destination = NewJetFile(QStringLiteral("interi_arrivi_%1.db").arg(tag));
        ASSERT_TRUE(source_.Open(source)) << source_.LastError().toStdString();
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        ExecOn(source_, QStringLiteral("CREATE TABLE fonte (k integer NOT NULL PRIMARY KEY, a "
                                       "text, b bigint)"));
        ExecOn(destination_, QStringLiteral("CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, "
                                            "a bigint unsigned, b varchar(30))"));
        ExecOn(source_, QStringLiteral("INSERT INTO fonte VALUES (1, '9223372036854775807', 1), "
                                       "(2, '-9223372036854775808', 2), (3, "
                                       "'9223372036854775808', 3), (4, '18446744073709551615', "
                                       "4), (5, '-9223372036854775809', 5)"));
        QString left = QStringLiteral("[");
        QString right = QStringLiteral("]");
        if (GetParam().odbc) {
            for (QString* side : {&source, &destination}) {
                *side = ThroughSqliteOdbc(*side);
            }
            left = right = QLatin1String(kSources[3].quote);
        }
        home_->addConnection(1, source, left, right);
        home_->addConnection(2, destination, left, right);
        for (const char* column : {"k", "a", "b"}) {
            home_->addField(1, QStringLiteral("fonte"), QLatin1String(column),
                            QStringLiteral("arrivi"), QLatin1String(column), column[0] == 'k');
        }
        home_->addProfile(1, QStringLiteral("Interi"), 1, 0);
        CloseLocalConnections();
    }
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    // A run: its line on the standard error must count `leftOut` rows, and its log name each
    // of `keys` once more than before.
    void run(int leftOut, const QList<int>& keys) {
        QStringList named;
        for (int key : keys) {
            named << QStringLiteral("(k = %1) La colonna ").arg(key);
        }
        QString errors;
        home_->runNaming(QStringLiteral("Interi"), named, &errors);
        EXPECT_TRUE(errors.contains(QStringLiteral("record lasciati fuori: %1 ").arg(leftOut)))
            << errors.toStdString() << home_->logs().toStdString();
    }

    // Each row as "k|storage class:value|...".
    QStringList rows(platform::ado::Connection& side, const char* table) {
        return Lines(side, QStringLiteral("SELECT k, typeof(a) || ':' || a, typeof(b) || ':' || b "
                                          "FROM %1 ORDER BY k")
                               .arg(QLatin1String(table)));
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

TEST_P(FileIntegers, ANumberPastTheFilesIntegersIsRefusedByNameAndTriedAgain) {
    run(3, {3, 4, 5});
    const QStringList arrived{"1|integer:9223372036854775807|text:1",
                              "2|integer:-9223372036854775808|text:2"};
    EXPECT_EQ(rows(destination_, "arrivi"), arrived);

    // An update of each side beyond the other's integers: neither is written over.
    ExecOn(source_, QStringLiteral("UPDATE fonte SET a = '99999999999999999999' WHERE k = 1"));
    ExecOn(destination_,
           QStringLiteral("UPDATE arrivi SET b = '18446744073709551616' WHERE k = 2"));
    run(5, {1, 2, 3, 4, 5});
    EXPECT_EQ(rows(destination_, "arrivi"),
              QStringList({"1|integer:9223372036854775807|text:1",
                           "2|integer:-9223372036854775808|text:18446744073709551616"}));
    EXPECT_EQ(rows(source_, "fonte"),
              QStringList(
                  {"1|text:99999999999999999999|integer:1", "2|text:-9223372036854775808|integer:2",
                   "3|text:9223372036854775808|integer:3", "4|text:18446744073709551615|integer:4",
                   "5|text:-9223372036854775809|integer:5"}));
}

INSTANTIATE_TEST_SUITE_P(Reaches, FileIntegers, testing::ValuesIn(kIntegerReaches),
                         [](const testing::TestParamInfo<Reach>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
