/*
 * Checks the questions put to the configuration database before a sync is stored: whether a new
 * sync name may be used, whether a source is a complete management database, and whether a table
 * exists. Each test fills a fresh configuration through the fixture's helpers, calls the function,
 * and then looks at its result together with the messages and questions it raised. Names with
 * apostrophes, brackets and SQL in them recur, because these names end up inside statements.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "corvane/shared/config_queries.h"
#include "tests/shared/queries/configuration_fixture.h"

namespace {

const QString kInvalidName =
    QString::fromUtf8("Il nome della tabella Web non \xC3\xA8 valido. Selezionarne un altro!");

// Starts each test with three syncs on web database 1. Questions to the operator are caught by a
// function that notes the prompt and style and returns `answer`, so a test picks the reply before
// the call.
class NewSyncName : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        addSource(QStringLiteral("Vendite"), QStringLiteral("Sede"), QStringLiteral("Generic"));
        addSync(QStringLiteral("Ordini"), QStringLiteral("Vendite"), 1);
        addSync(QStringLiteral("Ordini d'acquisto"), QStringLiteral("Vendite"), 1);
        addSync(QStringLiteral("zk_contacts"), QStringLiteral("Vendite"), 1);
        SetQuestionBoxForTesting([this](const QString& prompt, int style) {
            questions.append(prompt);
            questionStyles.append(style);
            return answer;
        });
    }
    void TearDown() override {
        // The installed function captures this fixture, so it has to go before the fixture is
        // destroyed.
        SetQuestionBoxForTesting({});
        ConfigurationTest::TearDown();
    }

    // Counts matching tables in the SQLite catalog, so 0 after a check means no trial table
    // remained and 1 means an existing table survived.
    int tablesNamed(const QString& name) {
        return value(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                    "name = ") +
                     SqlText(name))
            .toInt();
    }

    QStringList questions;
    QList<int> questionStyles;
    bool answer = true;
};

TEST_F(NewSyncName, AFreeNameIsAcceptedAndLeavesNoTableBehind) {
    for (const char* name : {"Nuova", "Dell'Ufficio", "con spazi"}) {
        // The flag is tried both ways because an accepted name must leave it as the caller set it;
        // a single start value could not tell "left alone" from "set to the same".
        for (const bool flag : {true, false}) {
            QString strName = QString::fromUtf8(name);
            bool blnContinue = flag;
            EXPECT_TRUE(CheckNewSyncName(strName, 1, blnContinue)) << name;
            EXPECT_EQ(blnContinue, flag) << name;
            EXPECT_EQ(tablesNamed(strName), 0) << name;
        }
    }
    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(NewSyncName, ANameWithAHyphenIsRefusedWithoutAWord) {
    QString name = QStringLiteral("Ordini-2024");
    bool blnContinue = true;
    EXPECT_FALSE(CheckNewSyncName(name, 1, blnContinue));
    // A refusal for the hyphen leaves the flag at its start value and shows nothing, so the caller
    // has only the false result to go by.
    EXPECT_TRUE(blnContinue);
    EXPECT_TRUE(ui_.messages.isEmpty());
    EXPECT_EQ(tablesNamed(name), 0);
}

TEST_F(NewSyncName, ANameThatCannotBeATableNameIsRefusedWithTheInvalidNameMessage) {
    // "]" cannot be written in a bracketed name; an existing table's name cannot be taken.
    for (const char* name : {"a]b", "x] (tmp int); drop table PRG_Fonti; --", "PRG_Gruppi"}) {
        ui_.messages.clear();
        QString strName = QString::fromUtf8(name);
        bool blnContinue = false;
        EXPECT_FALSE(CheckNewSyncName(strName, 1, blnContinue)) << name;
        EXPECT_FALSE(blnContinue);
        ASSERT_EQ(ui_.messages.size(), 1) << name;
        EXPECT_EQ(ui_.messages[0].prompt, kInvalidName);
        EXPECT_EQ(ui_.messages[0].style, 64);
        EXPECT_EQ(ui_.messages[0].title, QStringLiteral("Corvane"));
    }
    // Run as plain text, the second name would close its bracket and drop PRG_Fonti. Both tables
    // still being there shows that refusing a name changes nothing.
    EXPECT_EQ(tablesNamed(QStringLiteral("PRG_Fonti")), 1);
    EXPECT_EQ(tablesNamed(QStringLiteral("PRG_Gruppi")), 1);
}

// The stored sync is "Ordini" on web database 1, the call asks for "ORDINI" on 0: names match
// whatever their case. The false result says the name is taken, while the flag turned to true lets
// the caller proceed.
TEST_F(NewSyncName, AnExistingSyncOfAnotherWebDatabaseIsReportedAndTheCallerGoesOn) {
    QString name = QStringLiteral("ORDINI");
    bool blnContinue = false;
    EXPECT_FALSE(CheckNewSyncName(name, 0, blnContinue));
    EXPECT_TRUE(blnContinue);
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_EQ(ui_.messages[0].prompt, QStringLiteral("The sync name is already used. "));
    EXPECT_EQ(ui_.messages[0].style, 64);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(NewSyncName, AnExistingSyncOfTheSameWebDatabaseAsksAndHandsTheAnswerBack) {
    for (const bool yes : {true, false}) {
        answer = yes;
        QString name = QStringLiteral("Ordini d'acquisto");
        // Starting from the opposite of the reply makes sure the flag was really written: with a
        // yes it must go from false to true, with a no from true to false.
        bool blnContinue = !yes;
        EXPECT_FALSE(CheckNewSyncName(name, 1, blnContinue));
        EXPECT_EQ(blnContinue, yes);
    }
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith(QString::fromUtf8("Questa Sync esiste gi\xC3\xA0 !")))
        << questions[0].toStdString();
    EXPECT_EQ(questionStyles[0], 64);
    EXPECT_TRUE(ui_.messages.isEmpty());

    // The text of the question follows this global at the time of the call. SetUp sets it to
    // italian again for the next test of this fixture.
    gstrLanguage = QStringLiteral("english");
    QString name = QStringLiteral("Ordini");
    bool blnContinue = false;
    EXPECT_FALSE(CheckNewSyncName(name, 1, blnContinue));
    EXPECT_EQ(questions.last(),
              QStringLiteral("This sync already exists! All syncs for this table can be only of "
                             "type ' Never synchronize back to server '\r\nContinue?"));
}

TEST_F(NewSyncName, ContactsGoOnWithoutAQuestion) {
    QString name = QStringLiteral("zk_contacts");
    bool blnContinue = false;
    EXPECT_FALSE(CheckNewSyncName(name, 1, blnContinue));
    EXPECT_TRUE(blnContinue);
    EXPECT_TRUE(questions.isEmpty());
}

// A database of the management program: the fifteen tables it must hold.
class ManagementDatabase : public ConfigurationTest {
  protected:
    // Builds a SQLite file holding the fifteen tables except those in `skip`, each with a single
    // column, since only the presence of a table is of interest. The file name doubles as the Qt
    // connection name, which keeps the two databases of a test apart.
    void makeDatabase(const QString& file, const QStringList& skip) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        for (const char* table :
             {"artico", "artval", "tabling", "movmag", "movord", "testmag", "testord", "anagra",
              "artroot", "artvar", "tabvari", "valvari", "sconti", "tabpaga", "listini"}) {
            if (!skip.contains(QString::fromLatin1(table))) {
                QSqlQuery(db).exec(QStringLiteral("create table %1 (id integer)").arg(table));
            }
        }
        db.close();
        // Qt wants no QSqlDatabase object left on a connection when it is removed; without this
        // line removeDatabase would warn that the connection is still in use.
        db = {};
        QSqlDatabase::removeDatabase(file);
    }
    QString jet(const QString& file) {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file;
    }
};

TEST_F(ManagementDatabase, OnlyASourceThatOpensAndHoldsEveryTableQualifies) {
    const QString complete = scratchPath(QStringLiteral("business.db"));
    const QString partial = scratchPath(QStringLiteral("partial.db"));
    makeDatabase(complete, {});
    // One table short of fifteen is enough to fail: "Parziale" opens without trouble and is still
    // turned down below.
    makeDatabase(partial, {QStringLiteral("listini")});
    addSource(QStringLiteral("Business"), QStringLiteral("Sede"), jet(complete));
    addSource(QStringLiteral("Dell'Azienda"), QStringLiteral("Sede"), jet(complete));
    addSource(QStringLiteral("Parziale"), QStringLiteral("Sede"), jet(partial));
    addSource(QStringLiteral("Testo"), QStringLiteral("Sede"), QStringLiteral("  GENERIC "));
    addSource(QStringLiteral("Sparito"), QStringLiteral("Sede"),
              jet(scratchPath(QStringLiteral("missing.db"))));

    EXPECT_TRUE(IsGestionaleDatabase(QStringLiteral("Business")));
    EXPECT_TRUE(IsGestionaleDatabase(QStringLiteral("Dell'Azienda")));
    EXPECT_FALSE(IsGestionaleDatabase(QStringLiteral("Parziale")));
    EXPECT_FALSE(IsGestionaleDatabase(QStringLiteral("Testo")));
    // Neither a source that does not exist nor one that cannot be opened is accepted.
    EXPECT_FALSE(IsGestionaleDatabase(QStringLiteral("Nessuna")));
    EXPECT_FALSE(IsGestionaleDatabase(QStringLiteral("Sparito")));
    // A source that does not qualify is an ordinary answer here, so neither the missing row nor
    // the missing file may raise a message.
    EXPECT_TRUE(ui_.touchedNothing());
}

TEST_F(ManagementDatabase, TableNamesAreUsedAsTheyAre) {
    exec(QStringLiteral("create table [Dell'Ufficio] (id integer)"));
    EXPECT_TRUE(TableExists(QStringLiteral("Dell'Ufficio"), *gcnnLocale));
    // The configuration's table is PRG_Fonti; finding it in small letters shows that case does not
    // matter.
    EXPECT_TRUE(TableExists(QStringLiteral("prg_fonti"), *gcnnLocale));
    EXPECT_FALSE(TableExists(QStringLiteral("Nessuna"), *gcnnLocale));
    // Put between brackets as it stands, this would read as a valid union over two existing
    // tables. The false answer shows it is looked for as one single name.
    EXPECT_FALSE(TableExists(QStringLiteral("PRG_Fonti] where 1=0 union select 1 from [PRG_Gruppi"),
                             *gcnnLocale));
}

}  // namespace
