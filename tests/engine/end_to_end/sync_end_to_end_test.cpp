/*
 * Runs the same sync twice against a live site, and does so for each site generation. The first
 * run fills the web table from 300 source rows; then rows are added, changed and deleted in the
 * source and in the web table, and the second run must leave the web and the local copy agreeing.
 * The fixture reads both sides into maps keyed by Codice, so their contents can be compared
 * directly.
 */
#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

// The site's generation: its letters for new, changed and deleted web rows.
struct SiteVersion {
    // The last part of the site's address and also the test's name suffix, so it must be valid in
    // a gtest name.
    const char* path;
    // One account per generation gives each its own web database.
    const char* account;
    const char* added;
    const char* changed;
    const char* deleted;
};

class SyncBothWays : public EndToEndTest, public ::testing::WithParamInterface<SiteVersion> {
  protected:
    void SetUp() override {
        setUpSite(QLatin1String(GetParam().account), QLatin1String(GetParam().path));
    }
    QString letter(const char* l) const { return QLatin1String(l); }
};

TEST_P(SyncBothWays, ChangesOnBothSidesMeetAndAwkwardValuesSurvive) {
    makeSource(300);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_FALSE(lastDate().isEmpty());
    auto local = localRows();
    auto remote = webRows();
    ASSERT_EQ(local.size(), 300);
    EXPECT_EQ(values(remote), values(local));
    EXPECT_EQ(states(remote), (QMap<QString, int>{{"S", 300}}));
    EXPECT_EQ(states(local), (QMap<QString, int>{{"S", 300}}));
    EXPECT_EQ(
        remote.value("K0010").section(u'|', 1),
        QStringLiteral("Caffè \"forte\" '€'|riga 1\r\nriga\t2 \\ fine|~|2005-03-07 09:05:00|~"));

    // The source: one new row, one changed, one deleted.
    insertSourceRow(301);
    sourceExec("UPDATE Articoli SET Nome = 'cambiato' WHERE Codice = 'K0002'");
    sourceExec("DELETE FROM Articoli WHERE Codice = 'K0003'");
    // The web application: one new row, one changed, one deleted, with its letters.
    web(QStringLiteral("INSERT INTO Articoli (SyncStatus, Codice, Nome, Nota, Prezzo, Giorno, Qta) "
                       "VALUES ('%1', 'W0001', 'dal web\tè €', 'a\\\\b\\r\\nc \"q\"', 7.5, "
                       "'1999-12-31 13:14:15', NULL)")
            .arg(letter(GetParam().added)));
    web(QStringLiteral(
            "UPDATE Articoli SET SyncStatus = '%1', Nota = NULL, Qta = 77 WHERE Codice = 'K0004'")
            .arg(letter(GetParam().changed)));
    // The web side only marks its deletion by letter; the run removes the row itself.
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = '%1' WHERE Codice = 'K0005'")
            .arg(letter(GetParam().deleted)));

    ASSERT_TRUE(run()) << ui_.log.toStdString();
    local = localRows();
    remote = webRows();
    // 300 + K0301 - K0003 + W0001 - K0005 is 300 again.
    EXPECT_EQ(states(remote), (QMap<QString, int>{{"S", 300}}));
    // The web's deletion stays in the local copy as "R"; the rest is the same on both sides.
    EXPECT_EQ(local.value("K0005").section(u'|', 0, 0), QStringLiteral("R"));
    // The web no longer has this row, so the two maps could not be equal with it.
    local.remove("K0005");
    EXPECT_EQ(values(remote), values(local));
    EXPECT_FALSE(remote.contains("K0003"));
    EXPECT_FALSE(remote.contains("K0005"));
    EXPECT_TRUE(remote.contains("K0301"));
    EXPECT_EQ(remote.value("K0002").section(u'|', 1, 1), QStringLiteral("cambiato"));
    EXPECT_EQ(local.value("W0001"),
              QStringLiteral("W|dal web\tè €|a\\b\r\nc \"q\"|7.5|1999-12-31 13:14:15|~"));
    EXPECT_EQ(local.value("K0004").section(u'|', 0, 0), QStringLiteral("W"));
    // From Nota on: the web's NULL and 77 have arrived, while 4.25 and day 05 are still those of
    // source row 4.
    EXPECT_EQ(local.value("K0004").section(u'|', 2),
              QStringLiteral("~|4.25|2021-12-05 23:59:58|77"));
}

INSTANTIATE_TEST_SUITE_P(Sites, SyncBothWays,
                         ::testing::Values(SiteVersion{"v4", "e2e_v4", "A", "U", "D"},
                                           SiteVersion{"v5", "e2e_v5", "B", "V", "E"}),
                         [](const auto& info) { return std::string(info.param.path); });

}  // namespace
