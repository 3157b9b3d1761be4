#include <gtest/gtest.h>

#include "corvane/shell/shell_globals.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// A two-way profile, `corvane /NonInteri/n`, from a database file's integer column, which
// keeps whatever it is given (a real, a text), into the integer column of another file and of
// MariaDB, each file reached directly or through SQLite's ODBC driver. A file keeps each value
// as the source holds it; MariaDB would round a real into its column, so the row is refused
// and named, at every run and at either priority, and neither written nor deleted on either
// side. Never a value changed on the way.
struct Reaches {
    const char* name;
    bool odbcSource;
    enum class To { File, OdbcFile, MariaDb } to;
    int priority = 0;  // 0: the source wins a conflict
};

const Reaches kReaches[] = {
    {"FileToFile", false, Reaches::To::File},
    {"FileToOdbcFile", false, Reaches::To::OdbcFile},
    {"FileToMariaDb", false, Reaches::To::MariaDb},
    {"FileToMariaDbDestinationWins", false, Reaches::To::MariaDb, 1},
    {"OdbcFileToFile", true, Reaches::To::File},
    {"OdbcFileToMariaDb", true, Reaches::To::MariaDb},
};

void PrintTo(const Reaches& reaches, std::ostream* os) {
    *os << reaches.name;
}

class NonWholeValues : public testing::TestWithParam<Reaches> {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        const Reaches& reaches = GetParam();
        const QString tag = QString::fromLatin1(reaches.name).toLower();
        home_ = std::make_unique<ProfileHome>(QStringLiteral("noninteri_") + tag);
        const QString source = NewJetFile(QStringLiteral("noninteri_fonte_%1.db").arg(tag));
        ASSERT_TRUE(source_.Open(source)) << source_.LastError().toStdString();
        ExecOn(source_, QStringLiteral("CREATE TABLE fonte (k integer NOT NULL PRIMARY KEY, "
                                       "v integer)"));
        ExecOn(source_, QStringLiteral("INSERT INTO fonte VALUES (1, 1), (2, 2.75), (3, 1.5), "
                                       "(7, 7)"));
        QString destination;
        if (toServer()) {
            QString error;
            const QString odbc =
                createSourceDatabase(kSources[0], QStringLiteral("noninteri_") + tag, &error);
            ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
            destination =
                QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        } else {
            // A file takes texts too, which the server's own refusal of them leaves out here.
            ExecOn(source_,
                   QStringLiteral("INSERT INTO fonte VALUES (4, '12abc'), (5, 'abc'), (6, '1,5')"));
            destination = NewJetFile(QStringLiteral("noninteri_arrivi_%1.db").arg(tag));
        }
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        ExecOn(destination_, QStringLiteral("CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, "
                                            "v integer)"));
        const auto quote = [](bool odbc) { return odbc ? QStringLiteral("\"") : QString(); };
        home_->addConnection(1, reaches.odbcSource ? ThroughSqliteOdbc(source) : source,
                             reaches.odbcSource ? quote(true) : QStringLiteral("["),
                             reaches.odbcSource ? quote(true) : QStringLiteral("]"));
        if (toServer()) {
            home_->addConnection(2, destination, QStringLiteral("`"), QStringLiteral("`"));
        } else {
            const bool odbc = reaches.to == Reaches::To::OdbcFile;
            home_->addConnection(2, odbc ? ThroughSqliteOdbc(destination) : destination,
                                 odbc ? quote(true) : QStringLiteral("["),
                                 odbc ? quote(true) : QStringLiteral("]"));
        }
        for (const char* column : {"k", "v"}) {
            home_->addField(1, QStringLiteral("fonte"), QLatin1String(column),
                            QStringLiteral("arrivi"), QLatin1String(column), column[0] == 'k');
        }
        home_->addProfile(1, QStringLiteral("NonInteri"), 1, reaches.priority);
        CloseLocalConnections();
    }
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    bool toServer() const { return GetParam().to == Reaches::To::MariaDb; }

    // A run: it succeeds, and its log names each of `keys` once more than before as refused
    // for a value its column holds no whole number of.
    void run(const QList<int>& keys) {
        QStringList named;
        for (int key : keys) {
            named << QStringLiteral("(k = %1) La colonna v tiene solo numeri interi").arg(key);
        }
        home_->runNaming(QStringLiteral("NonInteri"), named);
    }

    // Each row of the source as "k|storage class:value".
    QStringList held() {
        return Lines(source_,
                     QStringLiteral("SELECT k, typeof(v) || ':' || v FROM fonte ORDER BY k"));
    }

    // Each row of the destination as "k|value", a file's value with its storage class.
    QStringList arrived() {
        return Lines(destination_, toServer()
                                       ? QStringLiteral("SELECT k, v FROM arrivi ORDER BY k")
                                       : QStringLiteral("SELECT k, typeof(v) || ':' || v FROM "
                                                        "arrivi ORDER BY k"));
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

TEST_P(NonWholeValues, ArriveAsTheSourceHoldsThemOrAreRefusedByName) {
    QStringList source = held();
    run(toServer() ? QList<int>{2, 3} : QList<int>{});
    EXPECT_EQ(held(), source);
    EXPECT_EQ(arrived(), toServer() ? QStringList({"1|1", "7|7"})
                                    : QStringList({"1|integer:1", "2|real:2.75", "3|real:1.5",
                                                   "4|text:12abc", "5|text:abc", "6|text:1,5",
                                                   "7|integer:7"}));

    // An update to a real: the server's row keeps its value, and nothing goes.
    ExecOn(source_, QStringLiteral("UPDATE fonte SET v = 2.5 WHERE k = 1"));
    source.replace(0, QStringLiteral("1|real:2.5"));
    run(toServer() ? QList<int>{1, 2, 3} : QList<int>{});
    EXPECT_EQ(held(), source);
    EXPECT_EQ(arrived(), toServer() ? QStringList({"1|1", "7|7"})
                                    : QStringList({"1|real:2.5", "2|real:2.75", "3|real:1.5",
                                                   "4|text:12abc", "5|text:abc", "6|text:1,5",
                                                   "7|integer:7"}));
}

INSTANTIATE_TEST_SUITE_P(Reaches, NonWholeValues, testing::ValuesIn(kReaches),
                         [](const testing::TestParamInfo<Reaches>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
