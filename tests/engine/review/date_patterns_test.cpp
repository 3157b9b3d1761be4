#include <QDir>

#include "corvane/engine/exploration.h"
#include "platform/ado/connection.h"
#include "tests/engine/engine_fixture.h"

namespace {

// The source's dates pass through the export file in the sync's date pattern; whatever
// pattern the operator typed, the local copy must end with the source's date and time.
class DatePatterns : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        static int counter = 0;
        const QString sourcePath = scratchPath(QStringLiteral("dates%1.db").arg(++counter));
        QFile::remove(sourcePath);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(sourcePath, &error));
        ASSERT_TRUE(source_.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                 sourcePath));
        ASSERT_TRUE(source_.Execute(QStringLiteral("create table S (id long, giorno datetime)")));
        ASSERT_TRUE(source_.Execute(QStringLiteral(
            "insert into S values (1, '1987-06-05 04:03:02'), (2, '2024-12-31 23:59:59')")));
        runFolder_ = scratchPath(QStringLiteral("dates-run%1").arg(counter));
        QDir().mkpath(runFolder_);
    }

    // The local copy's dates after one exploration with the given pattern.
    QStringList explored(const QString& dateFormat) {
        exec(QStringLiteral("drop table if exists [Giorni]"));
        ddl(
            QStringLiteral("create table [Giorni] ([SyncStatus] text(1), [id] long, "
                           "[giorno] datetime, constraint [PRIMARIA] primary key ([id]))"));
        SyncSettings s;
        s.ID_Specifica = QStringLiteral("Giorni");
        s.NomeFonte = QStringLiteral("Fonte");
        s.StringaSql = QStringLiteral("select * from S");
        s.DateFormat = dateFormat;
        s.Tabella = describe(QStringLiteral("Giorni"));
        s.primaryKeyName = QStringLiteral("PRIMARIA");
        ExplorationPlace place{
            store(), store(), &source_, runFolder_, QStringLiteral("[__tmp_tmp_tmp__]"), false, {}};
        QString error;
        SyncStepA_optimized(s, place, error);
        if (!error.isEmpty()) {
            return {error};
        }
        return rows(QStringLiteral("select giorno from [Giorni] order by id"));
    }

    platform::ado::Connection source_;
    QString runFolder_;
};

const QStringList kSourceDates{QStringLiteral("1987-06-05 04:03:02"),
                               QStringLiteral("2024-12-31 23:59:59")};

TEST_F(DatePatterns, PatternsOfTheDocumentedLettersKeepDateAndTime) {
    for (const QString& pattern :
         {QString(), QStringLiteral("yyyy-mm-dd"), QStringLiteral("dd/mm/yyyy"),
          QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd.mm.yyyy hh:nn:ss"),
          QStringLiteral("yyyymmdd")}) {
        EXPECT_EQ(explored(pattern), kSourceDates) << pattern.toStdString();
    }
}

// Shows: a pattern with "yy", "d", "m" or without seconds silently stores other dates
// (year 1899, 30 December, seconds 0) in the local copy, and so on the web.
TEST_F(DatePatterns, OtherPatternsNeverChangeADateSilently) {
    for (const QString& pattern : {QStringLiteral("dd/mm/yy"), QStringLiteral("d/m/yyyy"),
                                   QStringLiteral("dd/mm/yyyy hh:nn")}) {
        const QStringList result = explored(pattern);
        // Either the dates arrive whole, or the run stops and says why.
        if (result.size() == 1 && result[0].contains(QLatin1String("SyncStepA"))) {
            continue;
        }
        EXPECT_EQ(result, kSourceDates) << pattern.toStdString();
    }
}

}  // namespace
