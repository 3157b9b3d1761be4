/*
 * Checks that CreateTable_ForOptions brings a configuration database of an older shape up to date,
 * and that repeating it does no harm. The fixture writes the template database to a scratch file,
 * opens it as the global gcnnLocale, and cuts it back to the older shape with one group, one
 * source and one sync in it. The tests then migrate one or more times and read the outcome over
 * that same connection. The global gblnUpgraded tells them whether a migration changed anything,
 * so it has to be cleared before each call they judge by it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <memory>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/schedule_numbers.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"
#include "platform/jet/ddl.h"
#include "tests/support/scratch.h"

namespace {

// A configuration database of an older shape, with rows in the tables the migration alters.
class OldConfiguration : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = scratchPath(QStringLiteral("old-locale.mdb"));
        // TearDown closes the connection but deletes no file, so a database left under this name
        // goes before the template is written.
        QFile::remove(path_);
        ASSERT_TRUE(SaveResourceToFile(path_));
        // CreateTable_ForOptions takes no argument: this global is how the tests hand it the
        // database.
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(gcnnLocale->Open(LocalConnectionString(path_)));
        exec("DROP TABLE PRG_Mail");
        exec("DROP TABLE PRG_CommandID");
        exec("DROP TABLE PRG_CartelliInvii");
        exec("DROP TABLE PRG_CartelliRicevuti");
        exec("DROP TABLE PRG_CartelliLasciate");
        // The columns go before the row is inserted, so the migration has to fill them in for a
        // row that already exists.
        exec("ALTER TABLE PRG_Fonti DROP COLUMN dDate");
        exec("ALTER TABLE PRG_Fonti DROP COLUMN dString");
        exec("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Negozio')");
        exec(
            "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) VALUES ('Magazzino', "
            "'Negozio', 'Provider=x')");
        QString error;
        // This is Jet's own syntax for changing a column, so it goes through executeDdl and not
        // through a plain query. It narrows ID_Oggetto to 30, which gives the migration a width to
        // restore.
        ASSERT_TRUE(platform::jet::executeDdl(
            db(),
            QStringLiteral("Alter table PRG_Specifiche alter column ID_Oggetto varchar(30) "
                           "not null default ''"),
            &error))
            << error.toStdString();
        exec(
            "INSERT INTO PRG_Specifiche (ID_Oggetto, ID_Oggettoa, COD_Fonte) VALUES "
            "('Articoli', 'Articoli', 'Magazzino')");
        // The flag is global and may still be true from an earlier test, which would let the first
        // test pass for the wrong reason.
        gblnUpgraded = false;
    }
    void TearDown() override { gcnnLocale.reset(); }

    QSqlDatabase db() const { return gcnnLocale->Database(); }
    // ASSERT_TRUE leaves only this function: after a failed statement the test is marked failed,
    // but its next line still runs.
    void exec(const char* sql) const {
        QSqlQuery query(db());
        ASSERT_TRUE(query.exec(QString::fromUtf8(sql))) << sql;
    }
    // ASSERT_TRUE cannot be used in a function that returns a value, hence EXPECT_TRUE. A query
    // that fails or finds no row gives an invalid QVariant, which reads as 0 or as empty text,
    // with the test already marked failed.
    QVariant value(const char* sql) const {
        QSqlQuery query(db());
        EXPECT_TRUE(query.exec(QString::fromUtf8(sql)) && query.next()) << sql;
        return query.value(0);
    }

    QString path_;
};

TEST_F(OldConfiguration, MigrationAddsWhatIsMissingAndKeepsTheRows) {
    ASSERT_TRUE(CreateTable_ForOptions());

    EXPECT_TRUE(gblnUpgraded);
    // Reads both added columns at once: dString holds ' and dDate holds #, giving '#. A null in
    // either would make the whole text empty.
    EXPECT_EQ(
        value("SELECT dString || dDate FROM PRG_Fonti WHERE ID_Fonte = 'Magazzino'").toString(),
        QStringLiteral("'#"));
    EXPECT_EQ(value("SELECT Stringa FROM PRG_Fonti").toString(), QStringLiteral("Provider=x"));
    EXPECT_EQ(
        value("SELECT COD_Fonte FROM PRG_Specifiche WHERE ID_Oggetto = 'Articoli'").toString(),
        QStringLiteral("Magazzino"));
    EXPECT_EQ(value("SELECT prg_Size FROM PRG_UpDw_Daroder").toInt(), 2048);
    EXPECT_TRUE(platform::jet::tableExists(db(), QStringLiteral("PRG_Mail")));
    EXPECT_TRUE(platform::jet::tableExists(db(), QStringLiteral("PRG_CommandID")));
    const auto invii = platform::jet::describeTable(db(), QStringLiteral("PRG_CartelliInvii"));
    // The description is dereferenced for each column below, so a missing table must end the test
    // here.
    ASSERT_TRUE(invii);
    for (const char* column : {"NomeCartella", "fname", "fsize", "last_modif", "hash"}) {
        EXPECT_NE(invii->column(QString::fromLatin1(column)), nullptr) << column;
    }
    const auto ricevuti =
        platform::jet::describeTable(db(), QStringLiteral("PRG_CartelliRicevuti"));
    ASSERT_TRUE(ricevuti);
    for (const char* column : {"NomeCartella", "fname", "web_modif", "fsize", "local_modif", "hash",
                               "prior_modif", "local_name"}) {
        EXPECT_NE(ricevuti->column(QString::fromLatin1(column)), nullptr) << column;
    }
    const auto lasciate =
        platform::jet::describeTable(db(), QStringLiteral("PRG_CartelliLasciate"));
    ASSERT_TRUE(lasciate);
    for (const char* column : {"NomeCartella", "lato", "fname", "last_modif", "fsize"}) {
        EXPECT_NE(lasciate->column(QString::fromLatin1(column)), nullptr) << column;
    }
    const auto specifiche = platform::jet::describeTable(db(), QStringLiteral("PRG_Specifiche"));
    ASSERT_TRUE(specifiche);
    // SetUp left this column at 30, so 55 can only come from the migration.
    EXPECT_EQ(specifiche->column(QStringLiteral("ID_Oggetto"))->type.definedSize, 55);
}

// The schedule of an older version keeps working: its tasks keep their numbers, the next
// number follows the largest, and its tasks are known as those whose lines may carry the
// older units' name; a second migration changes none of it.
TEST_F(OldConfiguration, TheScheduleKeepsItsNumbersAndNextGivesANewOne) {
    exec(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType) VALUES (3, 'Articoli', 's', 'onstart'), "
        "(7, 'Articoli', 's', 'onstart')");
    ASSERT_TRUE(CreateTable_ForOptions());
    // The gap between 3 and 7 shows that the tasks are not renumbered.
    EXPECT_EQ(value("SELECT group_concat(Id) FROM Scheduler").toString(), QStringLiteral("3,7"));
    EXPECT_EQ(schedule_numbers::lastNumberNamedWithoutFolder(db()), 7);
    // With 7 gone the largest number left is 3. Counting from the rows would now give 4, while the
    // recorded 7 must still lead to 8.
    exec("DELETE FROM Scheduler WHERE Id = 7");
    ASSERT_TRUE(CreateTable_ForOptions());
    EXPECT_EQ(schedule_numbers::lastNumberNamedWithoutFolder(db()), 7);
    EXPECT_EQ(schedule_numbers::giveNumber(db()), 8)
        << "the deleted last task's number stays given";
}

TEST_F(OldConfiguration, SecondMigrationChangesNothing) {
    ASSERT_TRUE(CreateTable_ForOptions());
    gblnUpgraded = false;
    // A value other than the default ' shows whether the second migration fills the column again.
    exec("UPDATE PRG_Fonti SET dString = '\"'");
    ASSERT_TRUE(CreateTable_ForOptions());
    EXPECT_FALSE(gblnUpgraded);
    EXPECT_EQ(value("SELECT dString FROM PRG_Fonti").toString(), QStringLiteral("\""));
    EXPECT_EQ(value("SELECT count(*) FROM PRG_UpDw_Daroder").toInt(), 1);
}

// A start that finds the default-values table gone makes it again, empty, and notes each
// web-product sync (the only ones whose default values the program lets a user set) as
// waiting for its user's look; a later start keeps the note.
TEST_F(OldConfiguration, ALostDefaultValuesTableLeavesEachWebProductSyncWaitingForItsUser) {
    exec("INSERT INTO PRG_Specifiche (ID_Oggetto, ID_Oggettoa, COD_Fonte, IsZIDuru) VALUES "
         "('Listino', 'Listino', 'Magazzino', 1)");
    ASSERT_TRUE(CreateTable_ForOptions());
    EXPECT_EQ(value("SELECT count(*) FROM PRG_SoloPrelievoDaRivedere").toInt(), 0);
    exec("DROP TABLE PRG_SoloPrelievo");
    // The first of these two calls makes the table and the note; the second finds the table
    // present and must neither drop the note nor add Listino twice.
    ASSERT_TRUE(CreateTable_ForOptions());
    ASSERT_TRUE(CreateTable_ForOptions());
    EXPECT_EQ(value("SELECT count(*) FROM PRG_SoloPrelievo").toInt(), 0);
    EXPECT_EQ(value("SELECT group_concat(ID_Oggetto) FROM PRG_SoloPrelievoDaRivedere").toString(),
              QStringLiteral("Listino"));
}

// The default-values table has its key after any start: made again at once with it, or, when
// a start stopped before the key was added left the table without one, given it back with
// the rows it holds.
TEST_F(OldConfiguration, TheDefaultValuesTableHasItsKeyAfterAStartWhateverStoppedBefore) {
    struct Case {
        const char* left;  // what the stopped start left, once the table was gone
        const char* rows;  // the default values the table holds after the start
    };
    // SELECT 1 changes nothing, so the first case starts without the table; the second starts with
    // the table but no key.
    const Case cases[] = {
        {"SELECT 1", ""},
        {"CREATE TABLE PRG_SoloPrelievo (Id_Oggetto varchar(30) not null, CampoDest varchar(100) "
         "not null, DefValue varchar(200) not null)",
         "Listino|negozio|'N1'"},
    };
    // Both cases share one database, so each begins by dropping the table that the template or the
    // case before left.
    for (const Case& c : cases) {
        exec("DROP TABLE PRG_SoloPrelievo");
        exec(c.left);
        if (platform::jet::tableExists(db(), QStringLiteral("PRG_SoloPrelievo"))) {
            exec("INSERT INTO PRG_SoloPrelievo VALUES ('Listino', 'negozio', '''N1''')");
        }
        ASSERT_TRUE(CreateTable_ForOptions()) << c.left;
        const auto table = platform::jet::describeTable(db(), QStringLiteral("PRG_SoloPrelievo"));
        ASSERT_TRUE(table) << c.left;
        ASSERT_TRUE(table->primaryKey) << c.left;
        // Compared in lower case because the column is spelled both Id_Oggetto and ID_Oggetto.
        EXPECT_EQ(table->primaryKey->columns.join(u',').toLower(),
                  QStringLiteral("id_oggetto,campodest"))
            << c.left;
        // group_concat over no rows is null, which coalesce turns into the first case's empty
        // text.
        EXPECT_EQ(value("SELECT coalesce(group_concat(ID_Oggetto || '|' || CampoDest || '|' || "
                        "DefValue), '') FROM PRG_SoloPrelievo")
                      .toString(),
                  QString::fromUtf8(c.rows));
    }
}

TEST_F(OldConfiguration, RunSlotsBecomeAUniqueKeyWithoutLosingLiveSlots) {
    ASSERT_TRUE(CreateTable_ForOptions());
    QSqlQuery duplicate(db());
    exec("INSERT INTO PRG_CommandID (CommId) VALUES (2)");
    // Run directly and not through exec, which would fail the test on the very refusal expected
    // here.
    EXPECT_FALSE(duplicate.exec(QStringLiteral("INSERT INTO PRG_CommandID (CommId) VALUES (2)")));
    EXPECT_EQ(value("SELECT count(*) FROM PRG_CommandID WHERE CommId = 2").toInt(), 1);
}

}  // namespace
