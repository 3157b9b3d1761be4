#include "platform/jet/database.h"
#include "tests/odbc/odbc_sync_test.h"

// A value that the web's column or the run's own work files cannot hold stops the run; the
// log then names the row by the key the source gives it, whatever the rows before it hold
// (a text with a line break spans two lines of the upload file) and whichever step found it.
namespace {

enum RefusalKind : unsigned {
    kFile = 1,     // a SQLite database file, read directly
    kSqlite = 2,   // the same kind of file through its ODBC driver
    kMariaDb = 4,  // MariaDB through its ODBC driver
};

struct RefusalSource {
    const char* name;
    RefusalKind kind;
    const OdbcSource* odbc;  // none for the file read directly
};

const RefusalSource kRefusalSources[] = {
    {"File", kFile, nullptr},
    {"Sqlite", kSqlite, &namedOdbcSource("Sqlite")},
    {"MariaDb", kMariaDb, &namedOdbcSource("MariaDb")},
};

struct RefusalCase {
    const char* name;
    unsigned kinds;     // the source kinds the case applies to
    const char* type;   // the declared type of the column valore
    const char* value;  // row A3's valore, as SQL; the other rows get `fine`
    const char* fine;
    // The web column an earlier version made for valore; none where the sync's own refuses.
    const char* earlierWebColumn = nullptr;
};

const RefusalCase kRefusalCases[] = {
    // The unsigned tinyint an earlier version made on the web holds no number below zero.
    {"TinyintBelowZeroAfterALineBreak", kFile | kSqlite | kMariaDb, "tinyint", "-1", "7",
     "TINYINT UNSIGNED"},
    // Values the run's own work file cannot hold in the column's type; the driver, asked
    // for a number, would make 12, 1 and 3 of them.
    {"TextInAnIntegerColumn", kFile | kSqlite, "integer", "'12abc'", "7"},
    {"FractionInAnIntegerColumn", kFile | kSqlite, "integer", "1.5", "7"},
    {"TextInARealColumn", kFile | kSqlite, "real", "'3 pcs'", "7.5"},
    // MariaDB's driver reads a date with a zero day as the zero date.
    {"ZeroDayOfTheMonth", kMariaDb, "date", "'2020-01-00'", "'2020-01-02'"},
};

struct RefusalParam {
    RefusalSource kind;
    RefusalCase refusal;
};

void PrintTo(const RefusalParam& param, std::ostream* os) {
    *os << param.kind.name << '/' << param.refusal.name;
}

std::vector<RefusalParam> refusalParams() {
    std::vector<RefusalParam> all;
    for (const RefusalCase& refusal : kRefusalCases) {
        for (const RefusalSource& kind : kRefusalSources) {
            if ((refusal.kinds & kind.kind) != 0) {
                all.push_back({kind, refusal});
            }
        }
    }
    return all;
}

class RefusedRowNames : public OdbcSyncTest, public ::testing::WithParamInterface<RefusalParam> {
  protected:
    void SetUp() override {
        setUpSiteAndWriteBack(QStringLiteral("refused_") + runTag());
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(
            openSourceOfKind(GetParam().kind.odbc, QStringLiteral("refused")));
    }
};

TEST_P(RefusedRowNames, TheLogNamesTheRowByItsKey) {
    const RefusalCase& refusal = GetParam().refusal;
    sourceExec(QStringLiteral("CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY KEY, "
                              "nota varchar(200), valore %1)")
                   .arg(QLatin1String(refusal.type)));
    // Row A1's text spans two lines of every exchange file.
    const QString lineBreak = GetParam().kind.kind == kMariaDb
                                  ? QStringLiteral("CONCAT('prima riga', CHAR(10), 'seconda')")
                                  : QStringLiteral("'prima riga' || char(10) || 'seconda'");
    for (int i = 1; i <= 5; ++i) {
        sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('A%1', %2, %3)")
                       .arg(i)
                       .arg(i == 1 ? lineBreak : QStringLiteral("'riga %1'").arg(i))
                       .arg(QLatin1String(i == 3 ? refusal.value : refusal.fine)));
    }
    ASSERT_NO_FATAL_FAILURE(addArticoliSyncOfKind(GetParam().kind.odbc));
    if (refusal.earlierWebColumn != nullptr) {
        web(QStringLiteral("ALTER TABLE `%1` MODIFY valore %2 NULL")
                .arg(sync().WebTableName(), QLatin1String(refusal.earlierWebColumn)));
    }
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("codice = A3"), Qt::CaseInsensitive))
        << ui_.log.toStdString();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("codice = A2"), Qt::CaseInsensitive))
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRowNames, ::testing::ValuesIn(refusalParams()),
                         [](const auto& info) {
                             return std::string(info.param.kind.name) + '_' +
                                    info.param.refusal.name;
                         });

}  // namespace
