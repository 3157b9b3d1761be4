/*
 * Runs the transfer engine inside the test process, calling SyncStepA_new on profile 1, and
 * compares the destination rows and the recorded log with what the source kind should give. Each
 * test starts from a fresh scratch home and two new SQLite files, filled by SetUp; it then writes
 * its profile into the configuration database, adjusts it with SQL where needed, and only then
 * runs or opens it. That order matters, because the profile is read from those tables. Other tests
 * stop short of a full transfer and check the SELECT texts built for each side, the compaction of
 * the work database, or the column lookup.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/transfer_run.h"
#include "corvane/transfer/work_tables.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_ui.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// Profiles whose source is not one plain table: a query, several joined tables, a table
// with a binary column. Source `articoli` (codice, variante, nome, prezzo, nato) with a
// price list `listino`; destination `prodotti` (cod, var, descrizione, costo, data).
class ProfileSources : public testing::Test {
  protected:
    // The home comes first because addConnection needs its open configuration database, and the
    // tables are created before any profile refers to them. The connection ids 1 and 2 are fixed:
    // ProfileHome::addProfile writes 1 as the source and 2 as the destination.
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        // The running test's name goes into the home and both file names, so tests of this fixture
        // do not share scratch data.
        const QString name =
            QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name());
        home_ = std::make_unique<ProfileHome>(QStringLiteral("sources_") + name);
        const QString source = NewJetFile(name + QStringLiteral("_source.db"));
        const QString destination = NewJetFile(name + QStringLiteral("_destination.db"));
        ASSERT_TRUE(source_.Open(source));
        ASSERT_TRUE(destination_.Open(destination));
        CreateArticoli(source_);
        ExecOn(source_, QStringLiteral("CREATE TABLE listino (articolo integer, listino double)"));
        // Every prezzo is 0 while the listino prices are 1.5, 2.5 and 7.5, so a non-zero costo at
        // the destination proves that the price came through the query or the join.
        ExecOn(source_, QStringLiteral("INSERT INTO articoli VALUES (1, 'A', 'uno', 0, NULL), "
                                       "(2, 'A', 'due', 0, NULL), (7, 'B', 'sette', 0, NULL)"));
        ExecOn(source_, QStringLiteral("INSERT INTO listino VALUES (1, 1.5), (2, 2.5), (7, 7.5)"));
        ExecOn(destination_,
               QStringLiteral("CREATE TABLE prodotti (cod integer NOT NULL, var varchar(10) NOT "
                              "NULL, descrizione varchar(50), costo double, data datetime, "
                              "PRIMARY KEY (cod, var))"));
        home_->addConnection(1, source, QStringLiteral("["), QStringLiteral("]"));
        home_->addConnection(2, destination, QStringLiteral("["), QStringLiteral("]"));
    }
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    // Profile 1 of the given source kind, one way, mapped from `sourceTable`.
    void addProfile(int kind, const QString& query, const QString& sourceTable) {
        // The home's helper inserts the row with source kind 0 and a blank query, and the UPDATE
        // below then sets the wanted ones. That UPDATE has no WHERE clause, so it relies on
        // profile 1 being the only profile in the table.
        home_->addProfile(1, QStringLiteral("Andata"), 0, 0);
        QString doubled = query;
        doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
        home_->sync(QStringLiteral("UPDATE App_GeneralData SET gen_OneMany = %1, gen_Select = '%2'")
                        .arg(QString::number(kind), doubled));
        // Source column, destination column, and "1" for a key column. The price is mapped from
        // listino, a column articoli itself does not have, so a profile over that table alone must
        // remap or drop this field before it runs.
        const char* map[][3] = {{"codice", "cod", "1"},
                                {"variante", "var", "1"},
                                {"nome", "descrizione", "0"},
                                {"listino", "costo", "0"}};
        for (const auto& m : map) {
            home_->addField(1, sourceTable, QLatin1String(m[0]), QStringLiteral("prodotti"),
                            QLatin1String(m[1]), m[2][0] == '1');
        }
    }
    // Profile 1 over the one table `articoli`, its price from the table's own column.
    void addPlainProfile() {
        addProfile(0, QStringLiteral(" "), QStringLiteral("articoli"));
        home_->sync(QStringLiteral(
            "UPDATE App_Fields SET fie_FldName = 'prezzo' WHERE fie_FldName = 'listino'"));
    }
    QStringList destinationRows() {
        return Lines(
            destination_,
            QStringLiteral("SELECT cod, var, descrizione, costo FROM prodotti ORDER BY 1"));
    }
    QString log() const { return ui_.log; }

    // Must stay declared before scopedUi_, which is built with a reference to it: members are
    // constructed in declaration order and destroyed in reverse, so the recorder outlives its
    // user.
    RecordingUi ui_;
    ScopedShellUi scopedUi_{ui_};
    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

// The filter leaves out article 7, so two arriving rows instead of three show that the query
// itself was run and not a plain read of articoli.
const QString kPricedQuery = QStringLiteral(
    "SELECT a.codice, a.variante, a.nome, l.listino FROM articoli a INNER JOIN listino l ON "
    "l.articolo = a.codice WHERE a.codice < 5");

TEST_F(ProfileSources, AQuerySourceIsReadThroughItsQuery) {
    // The wizard names no source table for a query; one named by an older editor is
    // passed over as well.
    for (const QString table : {"", "articoli"}) {
        SCOPED_TRACE(table.toStdString());
        // Both passes use profile 1 and expect the same two rows. Configuration, destination rows
        // and the DB1 folder are cleared so that the second pass cannot succeed on what the first
        // one left behind.
        home_->sync(QStringLiteral("DELETE FROM App_GeneralData"));
        home_->sync(QStringLiteral("DELETE FROM App_Fields"));
        ExecOn(destination_, QStringLiteral("DELETE FROM prodotti"));
        QDir(home_->home + QStringLiteral("/DB1")).removeRecursively();
        addProfile(2, kPricedQuery, table);
        ASSERT_TRUE(SyncStepA_new(1)) << log().toStdString();
        EXPECT_EQ(destinationRows(), (QStringList{"1|A|uno|1.5", "2|A|due|2.5"}));
    }
}

// Rows coming back need a table to land in: a two-way profile over a query that names none
// is refused before anything moves, saying why.
TEST_F(ProfileSources, ATwoWayProfileOverAQueryWithoutATableIsRefusedBeforeAnythingMoves) {
    ExecOn(destination_, QStringLiteral("DELETE FROM prodotti"));
    addProfile(2, kPricedQuery, QString());
    // Turns the one-way profile that addProfile writes, type 0, into a two-way one.
    home_->sync(QStringLiteral("UPDATE App_GeneralData SET gen_Type = 1"));
    EXPECT_FALSE(SyncStepA_new(1));
    EXPECT_TRUE(log().contains(QStringLiteral(
        "Un profilo che legge la sorgente da una query non può riportare i dati indietro")))
        << log().toStdString();
    EXPECT_EQ(destinationRows(), QStringList());
}

TEST_F(ProfileSources, SeveralTablesAreReadThroughTheirJoin) {
    addProfile(1, QStringLiteral(" "), QStringLiteral("articoli"));
    // With source kind 1 the FROM clause comes from this relation row. The join has no filter, so
    // all three articles arrive, each with its listino price.
    home_->sync(QStringLiteral(
        "INSERT INTO App_TablesRelation (rel_IdFather, rel_NrCrt, rel_TablesRelationSource, "
        "rel_TablesRelationDest) VALUES (1, 1, 'articoli INNER JOIN listino ON "
        "listino.articolo = articoli.codice', NULL)"));
    ASSERT_TRUE(SyncStepA_new(1)) << log().toStdString();
    EXPECT_EQ(destinationRows(), (QStringList{"1|A|uno|1.5", "2|A|due|2.5", "7|B|sette|7.5"}));
}

// SelectSource(0) gives the source side's statement and SelectSource(2) the destination's. Kind 0
// selects everything from the one table, kind 1 lists the mapped columns over the joined
// relations, and kind 2 returns the stored query for both sides, or "0" when it is Null.
TEST_F(ProfileSources, TheSelectOfEachSideFollowsTheSourceKind) {
    clsGeneralData unopened;
    EXPECT_EQ(unopened.SelectSource(0), "") << "nothing is read before a profile is open";
    addProfile(0, QStringLiteral(" "), QStringLiteral("articoli"));
    // The blank and the Null relation are skipped and the rest are joined in order, giving "x AND
    // y". The destination relation is left unset in all four rows, and profile 2 has no rows, so
    // both of those lookups give an empty string.
    home_->sync(QStringLiteral(
        "INSERT INTO App_TablesRelation (rel_IdFather, rel_NrCrt, rel_TablesRelationSource) "
        "VALUES (1, 1, 'x'), (1, 2, '  '), (1, 3, NULL), (1, 4, 'y')"));
    EXPECT_EQ(GetJoinTables(1, true), "x AND y");
    EXPECT_EQ(GetJoinTables(1, false), "");
    EXPECT_EQ(GetJoinTables(2, true), "");
    const struct {
        int kind;
        const char* query;  // gen_Select; nullptr for Null
        const char* source;
        const char* destination;
    } cases[] = {
        {0, " ", "Select * from [articoli]",
         "Select [cod],[var],[descrizione],[costo] from [prodotti]"},
        {1, " ", "Select [codice],[variante],[nome],[listino] from x AND y",
         "Select [cod],[var],[descrizione],[costo] from [prodotti]"},
        {2, "SELECT 1", "SELECT 1", "SELECT 1"},
        {2, nullptr, "0", "0"},
    };
    for (const auto& c : cases) {
        home_->sync(QStringLiteral("UPDATE App_GeneralData SET gen_OneMany = %1, gen_Select = %2")
                        .arg(c.kind)
                        .arg(c.query ? QStringLiteral("'%1'").arg(QLatin1String(c.query))
                                     : QStringLiteral("NULL")));
        // A new object for each case, opened after the UPDATE, so that it reads the row as this
        // case has just written it.
        clsGeneralData profile;
        ASSERT_TRUE(profile.OpenProfile(1));
        EXPECT_EQ(profile.OneMany(), c.kind);
        EXPECT_EQ(profile.SelectSource(0), c.source) << c.kind;
        EXPECT_EQ(profile.SelectSource(2), c.destination) << c.kind;
    }
}

// A mapped column of a type the work tables do not keep is left out of the copies and the
// sends alike, and said so in the log; the other columns travel.
TEST_F(ProfileSources, ABinaryColumnIsLeftOutAndTheRunSucceeds) {
    ExecOn(source_, QStringLiteral("ALTER TABLE articoli ADD COLUMN foto blob"));
    ExecOn(source_, QStringLiteral("UPDATE articoli SET foto = x'00ff10'"));
    ExecOn(destination_, QStringLiteral("ALTER TABLE prodotti ADD COLUMN Pic longbinary"));
    addProfile(0, QStringLiteral(" "), QStringLiteral("articoli"));
    // This profile reads articoli alone, which has no listino column, so the price mapping is
    // dropped.
    home_->sync(QStringLiteral("DELETE FROM App_Fields WHERE fie_FldName = 'listino'"));
    home_->addField(1, QStringLiteral("articoli"), QStringLiteral("foto"),
                    QStringLiteral("prodotti"), QStringLiteral("Pic"), false);
    // The second run starts from the work tables and destination rows of the first, so leaving the
    // column out must also hold when there is earlier state to compare with.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(SyncStepA_new(1)) << log().toStdString();
    }
    // Every source row holds bytes in foto, so a Null in Pic means the column was not sent, while
    // descrizione arrived beside it.
    EXPECT_EQ(Lines(destination_, QStringLiteral("SELECT cod, descrizione, Pic FROM prodotti "
                                                 "ORDER BY 1")),
              (QStringList{"1|uno|NULL", "2|due|NULL", "7|sette|NULL"}));
    EXPECT_TRUE(log().contains(QStringLiteral("(tipo non copiabile): Pic"))) << log().toStdString();
}

TEST_F(ProfileSources, EachCopyPackageLeavesItsStepsInThePackageLog) {
    addPlainProfile();
    ASSERT_TRUE(SyncStepA_new(1)) << log().toStdString();
    QFile packageLog(home_->home + QStringLiteral("/DTSLog.txt"));
    ASSERT_TRUE(packageLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(packageLog.readAll())
                    .contains(QStringLiteral("DTS - Andata - tbl_source_tmp - ")));
}

TEST_F(ProfileSources, CompactingTheWorkDatabaseGivesBackItsFreePages) {
    addPlainProfile();
    ASSERT_TRUE(SyncStepA_new(1)) << log().toStdString();
    clsGeneralData profile;
    ASSERT_TRUE(profile.OpenProfile(1));
    platform::ado::Connection* work = profile.cnnLocal();
    ASSERT_NE(work, nullptr);
    // Adds 19,991 rows, i from 10 to 20000, each with a 500-character text: roughly 10 MB. The
    // DELETE below keeps only codes up to 100, but SQLite normally holds on to the freed pages, so
    // the file stays large until it is compacted.
    ExecOn(*work, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 20000) INSERT INTO main.tbl_source_tmp SELECT 'S', i, "
                                 "'A', printf('%0500d', i), 0 FROM n"));
    ExecOn(*work, QStringLiteral("INSERT INTO main.tbl_conflict VALUES ('A', 1, 'A')"));
    ExecOn(*work, QStringLiteral("DELETE FROM main.tbl_source_tmp WHERE cod > 100"));
    // The connection is given up before the file is measured and compacted; the work pointer is
    // not used again until cnnLocal supplies a new one.
    profile.releaseLocal();
    // A copy left by an interrupted compaction is no obstacle.
    QFile leftOver(profile.WorkFolder() + QStringLiteral("/tmp.mdb"));
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    const qint64 before = QFileInfo(profile.WorkDatabasePath()).size();
    profile.CompactDatabase(true);
    EXPECT_LT(QFileInfo(profile.WorkDatabasePath()).size(), before / 4);
    EXPECT_FALSE(QFile::exists(leftOver.fileName()));
    work = profile.cnnLocal();
    ASSERT_NE(work, nullptr) << "the work database opens again";
    // After compaction the staging table and the conflict table are empty, even of the rows the
    // DELETE had kept, while tbl_source still holds the three articles of the run.
    EXPECT_EQ(Lines(*work, QStringLiteral("SELECT count(*) FROM main.tbl_source_tmp")),
              QStringList{"0"});
    EXPECT_EQ(Lines(*work, QStringLiteral("SELECT count(*) FROM tbl_conflict")), QStringList{"0"});
    EXPECT_EQ(Lines(*work, QStringLiteral("SELECT count(*) FROM tbl_source")), QStringList{"3"});
    profile.releaseLocal();
}

// A missing column and a missing table both give false, but only the missing table is logged. The
// log accumulates through the test, so the check that it is still silent has to come before the
// lookup in manca.
TEST_F(ProfileSources, TheFieldIsInTableIgnoresLetterCaseAndLogsATableThatIsNot) {
    EXPECT_TRUE(TheFieldIsInTable(QStringLiteral("[articoli]"), QStringLiteral("NOME"), source_));
    // A prefix of an existing column name is not a match; the whole name is compared.
    EXPECT_FALSE(TheFieldIsInTable(QStringLiteral("[articoli]"), QStringLiteral("nom"), source_));
    EXPECT_FALSE(log().contains(QStringLiteral("TheFieldIsInTable:")));
    EXPECT_FALSE(TheFieldIsInTable(QStringLiteral("[manca]"), QStringLiteral("x"), source_));
    EXPECT_EQ(log().count(QStringLiteral("TheFieldIsInTable:")), 1) << log().toStdString();
}

}  // namespace
