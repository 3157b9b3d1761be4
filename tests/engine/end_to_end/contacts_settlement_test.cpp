#include "corvane/engine/final_states.h"
#include "corvane/engine/remote_sync.h"
#include "corvane/shared/globals.h"
#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

class ContactsSettlement : public EndToEndTest {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_contacts"), QStringLiteral("v5")); }

    // The shared contacts table with `rows` (state, series, kind, code), settled by the
    // companies' sync of the series `series`; the rows afterwards, "code|state" with `what`
    // of them as CONCAT_WS lists them.
    QStringList settleCompanies(const QString& rows, const QString& series, const QString& what) {
        web(QStringLiteral("DROP TABLE IF EXISTS zk_contacts"));
        web(
            QStringLiteral("CREATE TABLE zk_contacts (SyncStatus char(1), c_serie varchar(50), "
                           "c_gentype varchar(10), c_code varchar(20))"));
        web(QStringLiteral("INSERT INTO zk_contacts VALUES ") + rows);
        RemoteSyncSettings companies;
        companies.local.ID_Specifica = QStringLiteral("aziende");
        companies.AliasSync = QStringLiteral("zk_contacts");
        companies.IsZIDuru = 1;
        companies.ContactsSerie = series;
        companies.TipoSerie = QStringLiteral("C");
        glngWebDatabase = 1;
        EXPECT_EQ(SincronizzazionePosterioreWeb(companies, true, true, true, true), QString());
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT CONCAT_WS('|', ") + what +
                           QStringLiteral(") FROM zk_contacts ORDER BY 1")));
        QStringList out;
        while (q.next()) {
            out.append(q.value(0).toString());
        }
        return out;
    }
};

// A code names one series of companies and one of persons in the shared contacts table: the
// companies' sync settles its own rows only, leaving the persons' web changes to their sync.
TEST_F(ContactsSettlement, ASyncSettlesOnlyTheRowsOfItsSeriesAndKind) {
    EXPECT_EQ(
        settleCompanies(QStringLiteral("('V', 'AZ1', 'company', '1'), ('E', 'AZ1', "
                                       "'company', '2'), ('V', 'AZ1', 'person', '1'), ('E', "
                                       "'AZ1', 'person', '2'), ('V', 'AZ2', 'company', '1')"),
                        QStringLiteral("AZ1"),
                        QStringLiteral("c_serie, c_gentype, c_code, SyncStatus")),
        (QStringList{"AZ1|company|1|S", "AZ1|person|1|V", "AZ1|person|2|E", "AZ2|company|1|V"}));
}

// The series goes to the site as SQL quotes it: the site's server reads it alike whether or
// not it takes backslashes for escapes.
TEST_F(ContactsSettlement, ASeriesReadsTheSameWithAndWithoutBackslashEscapes) {
    QSqlQuery q(QSqlDatabase::database(webConnection_));
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        ASSERT_TRUE(q.exec(QStringLiteral("SET SESSION sql_mode = '%1'").arg(mode)));
        for (const char* series : {"A'B", "A\\B", "'\\'", "AZ1", ""}) {
            const QString text = QString::fromLatin1(series);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT ") + webStandardLiteral(text)))
                << mode << ' ' << series;
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), text) << mode << ' ' << series;
        }
    }
    ASSERT_TRUE(q.exec(QStringLiteral("SET SESSION sql_mode = DEFAULT")));
}

TEST_F(ContactsSettlement, ASeriesWithQuotesAndBackslashesSettlesItsOwnRows) {
    EXPECT_EQ(settleCompanies(QStringLiteral("('V', 'O''K\\\\1', 'company', '1'), ('V', 'O''K', "
                                             "'company', '2')"),
                              QStringLiteral("O'K\\1"), QStringLiteral("c_code, SyncStatus")),
              (QStringList{"1|S", "2|V"}));
}

}  // namespace
