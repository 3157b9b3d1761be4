/*
 * Exercises the look-ups that sit between the configuration tables, the configuration model and
 * the operator. Sources and syncs are rows in the fixture's database, while FakeModel answers for
 * what the model supplies and records what it is asked to create or save. The later tests cover
 * waiting for catalog keys, with sleeping replaced by a list of pauses, and the provider check,
 * which reads the editor's mode, may ask a question and may rewrite the connection string. Most
 * expectations pair a return value with its side effects: the log, the messages, the questions and
 * the model's records.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>
#include <chrono>
#include <deque>
#include <map>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/lookups.h"
#include "platform/clock/clock.h"
#include "tests/shared/queries/configuration_fixture.h"
#include "tests/shared/queries/odbc_fixture.h"

namespace {

// Stands in for the configuration model: creating a source writes its row, as the model does.
class FakeModel : public ConfigurationModel {
  public:
    // The insertion is passed in because the rows are written by the fixture's addSource, which
    // this class cannot reach on its own.
    explicit FakeModel(std::function<void(const NewDataSource&)> insert)
        : insert_(std::move(insert)) {}
    QStringList GroupNames() override { return groups; }
    void CreateDataSource(const NewDataSource& source) override {
        created.push_back(source);
        // Without the row, a second look-up of the same source would not find it and would create
        // it again.
        insert_(source);
    }
    DataSourceRecord LoadDataSource(const QString& name) override {
        const auto found = sources.find(name);
        if (found == sources.end()) {
            // An unknown name throws instead of returning an empty record; the callers under test
            // have to turn that into a false result.
            throw CorvaneError(QStringLiteral("FonteDati: ID_Fonte"),
                               QString::fromUtf8("La fonte dati specificata non \xC3\xA8 stata "
                                                 "trovata nel database."));
        }
        return found->second;
    }
    void SaveDataSourceConnection(const QString& name, const QString& connection) override {
        saved.emplace_back(name, connection);
    }

    QStringList groups;
    std::map<QString, DataSourceRecord> sources;
    std::vector<NewDataSource> created;
    std::vector<std::pair<QString, QString>> saved;

  private:
    std::function<void(const NewDataSource&)> insert_;
};

// Installs the fake model on top of the configuration database and puts the previous one back
// afterwards, so a test may install another or none. One source, "Vendite" in group "Sede", is
// there from the start.
class Lookups : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        previous_ = InstallConfigurationModel(&model_);
        addSource(QStringLiteral("Vendite"), QStringLiteral("Sede"), QStringLiteral("Generic"));
    }
    void TearDown() override {
        InstallConfigurationModel(previous_);
        ConfigurationTest::TearDown();
    }

    // The lambda captures the fixture and runs only when a source is created, by which time SetUp
    // has opened the database it writes to.
    FakeModel model_{[this](const NewDataSource& s) {
        addSource(s.NomeFonte, s.NomeGruppo, s.StringaConnessione);
    }};
    ConfigurationModel* previous_ = nullptr;
};

TEST_F(Lookups, SyncsOnTheSameWebDatabaseCannotSyncInBothDirections) {
    addSync(QStringLiteral("Ordini"), QStringLiteral("Vendite"), 1);
    addSync(QStringLiteral("Ordini d'acquisto"), QStringLiteral("Vendite"), 1);
    addSync(QStringLiteral("Listino"), QStringLiteral("Vendite"), 2);

    EXPECT_FALSE(
        CanBeSyncInBothDirections(QStringLiteral("Ordini"), QStringLiteral("Ordini d'acquisto")));
    EXPECT_TRUE(
        CanBeSyncInBothDirections(QStringLiteral("Ordini d'acquisto"), QStringLiteral("Listino")));
    // A sync that is not found cannot share a web database with the other, so the answer is true
    // whichever of the two is missing.
    EXPECT_TRUE(GetSyncDatabase(QStringLiteral("Ordini"), QStringLiteral("Nessuna")));
    EXPECT_TRUE(GetSyncDatabase(QStringLiteral("Nessuna"), QStringLiteral("Ordini")));
    EXPECT_TRUE(ui_.log.isEmpty());

    // Taking the table away forces the query to fail. The failure counts as "cannot", although the
    // two syncs lie on web databases 1 and 2 and would otherwise pass.
    exec(QStringLiteral("DROP TABLE PRG_Specifiche"));
    EXPECT_FALSE(CanBeSyncInBothDirections(QStringLiteral("Ordini"), QStringLiteral("Listino")));
    EXPECT_TRUE(ui_.log.contains(QStringLiteral(" - CanBeSyncInBothDirections:\r\n")))
        << ui_.log.toStdString();
}

// "zk_clienti" is held by two syncs and must survive on both, while an alias with a single holder
// is emptied. An alias nobody holds is passed over.
TEST_F(Lookups, AnAliasIsClearedOnlyWhenOneSyncAloneHoldsIt) {
    addSync(QStringLiteral("Contatti"), QStringLiteral("Vendite"), 0,
            QStringLiteral("zk_contacts"));
    addSync(QStringLiteral("Agenti"), QStringLiteral("Vendite"), 0, QStringLiteral("zk_l'agente"));
    addSync(QStringLiteral("Clienti A"), QStringLiteral("Vendite"), 0,
            QStringLiteral("zk_clienti"));
    addSync(QStringLiteral("Clienti B"), QStringLiteral("Vendite"), 0,
            QStringLiteral("zk_clienti"));

    ClearAliasReference(QStringLiteral("zk_contacts"));
    ClearAliasReference(QStringLiteral("zk_l'agente"));
    ClearAliasReference(QStringLiteral("zk_clienti"));
    ClearAliasReference(QStringLiteral("zk_nessuno"));
    // As a bare condition this text would match any row. The count of 2 at the end of the test
    // shows that it was compared as an ordinary alias.
    ClearAliasReference(QStringLiteral("x' OR '1'='1"));

    // A null QString equals an empty one, so this holds whether the alias was emptied or set to
    // NULL.
    EXPECT_EQ(value(QStringLiteral("select ID_Oggettoa from PRG_Specifiche where ID_Oggetto = "
                                   "'Contatti'")),
              QString());
    EXPECT_EQ(value(QStringLiteral("select ID_Oggettoa from PRG_Specifiche where ID_Oggetto = "
                                   "'Agenti'")),
              QString());
    EXPECT_EQ(value(QStringLiteral("select count(*) from PRG_Specifiche where ID_Oggettoa = "
                                   "'zk_clienti'")),
              QStringLiteral("2"));
}

TEST_F(Lookups, CountsComeFromTheStoreOnlyWhileItIsInUse) {
    addSync(QStringLiteral("Ordini"), QStringLiteral("Vendite"), 0);
    const QString storeFile = scratchPath(QStringLiteral("store.db"));
    {
        // The inner block closes this connection before the store is opened below under the global
        // one.
        platform::ado::Connection other;
        QFile(storeFile).open(QIODevice::WriteOnly);  // an empty file is an empty database
        ASSERT_TRUE(other.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                               storeFile));
        ASSERT_TRUE(other.Execute(QStringLiteral("create table PRG_Specifiche (a int)")));
    }
    gcnnSQLServer = std::make_unique<platform::ado::Connection>();
    ASSERT_TRUE(gcnnSQLServer->Open(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + storeFile));

    // The store is already open here, yet the local count of 1 comes back: the flag decides, not
    // the open connection. Once the flag is set, the store's empty table gives 0.
    EXPECT_EQ(CountRecords(QStringLiteral("[PRG_Specifiche]")), 1);
    gblnUseSQLServer = true;
    EXPECT_EQ(CountRecords(QStringLiteral("[PRG_Specifiche]")), 0);
    // A connection passed in goes before the flag, which is still set here. The 1 is the source
    // added by SetUp.
    EXPECT_EQ(TableCount(QStringLiteral("[PRG_Fonti]"), gcnnLocale.get()), 1);
    EXPECT_TRUE(ui_.log.isEmpty());

    // A failed count also gives 0, so the result cannot tell a missing table from an empty one;
    // only the log entry does.
    EXPECT_EQ(TableCount(QStringLiteral("[Nessuna]")), 0);
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Function TableCount \r\n")))
        << ui_.log.toStdString();
}

TEST_F(Lookups, ASourceIsLookedUpUnderTheNameItIsCreatedUnder) {
    QString group = QStringLiteral("<untouched>");
    // For a source that exists, the group passed in is ignored: "Altro" goes in and the stored
    // "Sede" comes back.
    EXPECT_TRUE(GetFonteGroup(QStringLiteral("Vendite"), QStringLiteral("Altro"), group, false));
    EXPECT_EQ(group, QStringLiteral("Sede"));

    // Looking up only: nothing is created, the group given comes back (also when empty).
    EXPECT_TRUE(GetFonteGroup(QStringLiteral("ZK_TxtSyncs"), QString(), group, true));
    EXPECT_EQ(group, QString());
    EXPECT_TRUE(model_.created.empty());

    // The first call creates the source, the second finds its row. A name changed on the way to
    // storage would be missed the second time and leave two entries in model_.created.
    for (int call = 0; call < 2; ++call) {
        EXPECT_TRUE(GetFonteGroup(QStringLiteral("A&B"), QStringLiteral("Sede"), group, false));
        EXPECT_EQ(group, QStringLiteral("Sede"));
    }
    ASSERT_EQ(model_.created.size(), 1u);
    const NewDataSource& placeholder = model_.created[0];
    EXPECT_EQ(placeholder.NomeFonte, QStringLiteral("A&B"));
    EXPECT_EQ(placeholder.NomeGruppo, QStringLiteral("Sede"));
    EXPECT_EQ(placeholder.StringaConnessione, QStringLiteral("Generic"));
    EXPECT_TRUE(placeholder.Utente.isEmpty() && placeholder.Password.isEmpty());
    EXPECT_TRUE(placeholder.blnIsGenericFonte);
    EXPECT_TRUE(placeholder.strLeft.isEmpty() && placeholder.strRight.isEmpty() &&
                placeholder.strSepDate.isEmpty() && placeholder.strSepString.isEmpty() &&
                placeholder.strConType.isEmpty());
    EXPECT_FALSE(placeholder.blnCreateinSyncDB);

    EXPECT_TRUE(
        GetFonteGroup(QStringLiteral("Dell'Ufficio"), QStringLiteral("Sede"), group, false));
    // The last argument forbids creation, and the answer is "Sede" rather than the "Altro" given,
    // so the row was found under its name with the apostrophe intact.
    EXPECT_TRUE(
        GetFonteGroup(QStringLiteral("Dell'Ufficio"), QStringLiteral("Altro"), group, true));
    EXPECT_EQ(group, QStringLiteral("Sede"));
}

// Compared with the generic placeholder of the previous test, an Access source gets its
// separators, its provider name and the connection string it was called with. The second call
// passes another group and must find the first one's row, so only one creation is recorded.
TEST_F(Lookups, AnAccessSourceIsCreatedWithJetQuotesAndItsStoredConnection) {
    QString group;
    const QString connection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=AccessData/Velmor.mdb");
    EXPECT_TRUE(GetJetFonteGroup(QStringLiteral("Velmor database"), QStringLiteral("Sede"), group,
                                 connection));
    EXPECT_EQ(group, QStringLiteral("Sede"));
    EXPECT_TRUE(GetJetFonteGroup(QStringLiteral("Velmor database"), QStringLiteral("Altro"), group,
                                 connection));
    EXPECT_EQ(group, QStringLiteral("Sede"));
    ASSERT_EQ(model_.created.size(), 1u);
    const NewDataSource& access = model_.created[0];
    EXPECT_EQ(access.StringaConnessione, connection);
    EXPECT_FALSE(access.blnIsGenericFonte);
    EXPECT_EQ(access.strLeft, QStringLiteral("["));
    EXPECT_EQ(access.strRight, QStringLiteral("]"));
    EXPECT_EQ(access.strSepDate, QStringLiteral("#"));
    EXPECT_EQ(access.strSepString, QStringLiteral("'"));
    EXPECT_EQ(access.strConType, QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_TRUE(access.blnCreateinSyncDB);
}

TEST_F(Lookups, FailuresOfTheModelEndTheLookUpsWithFalse) {
    // "Nuova" has no row, so the look-up needs a model to create it. Without one it returns false,
    // leaves the group alone and shows no message. TearDown reinstalls the earlier model.
    InstallConfigurationModel(nullptr);
    QString group = QStringLiteral("<untouched>");
    EXPECT_FALSE(GetFonteGroup(QStringLiteral("Nuova"), QStringLiteral("Sede"), group, false));
    EXPECT_EQ(group, QStringLiteral("<untouched>"));
    QComboBox list;
    EXPECT_FALSE(FillGroupsCombo(&list));
    EXPECT_TRUE(ui_.messages.isEmpty());
}

TEST_F(Lookups, TheGroupListFollowsTheTree) {
    model_.groups = {QStringLiteral("Sede"), QStringLiteral("Filiale"), QStringLiteral("Dell'Est")};
    QComboBox list;
    // An old entry that must be gone afterwards: the count is 3, not 4, and the order is the
    // model's.
    list.addItem(QStringLiteral("vecchio"));
    EXPECT_TRUE(FillGroupsCombo(&list));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(0), QStringLiteral("Sede"));
    EXPECT_EQ(list.itemText(2), QStringLiteral("Dell'Est"));
}

TEST_F(Lookups, QuoteCharactersComeFromTheSyncsSource) {
    // The third and fourth values are the left and right quote characters; the first two play no
    // part here.
    model_.sources[QStringLiteral("Vendite")] = {{}, {}, QStringLiteral("["), QStringLiteral("]")};
    QString left;
    QString right;
    EXPECT_TRUE(GetFonteQuoteChars(QStringLiteral("Vendite"), left, right));
    EXPECT_EQ(left + right, QStringLiteral("[]"));
    EXPECT_TRUE(ui_.messages.isEmpty());

    EXPECT_FALSE(GiveMeSeparators(QStringLiteral("Nessuna"), left, right));
    // The text is assembled from the thrown error: its source, " - " and the function's name, then
    // on a new line its description with the number in brackets.
    const QString expected = QString::fromUtf8(
        "FonteDati: ID_Fonte - GiveMeSeparators\r\nLa fonte dati specificata "
        "non \xC3\xA8 stata trovata nel database. (-2147221503)");
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_EQ(ui_.messages[0].prompt, expected);
    EXPECT_EQ(ui_.messages[0].style, 16);
    // The log's entry has its second line indented under the first.
    EXPECT_TRUE(ui_.log.contains(QString(expected).replace(
        QStringLiteral("\r\n"), QStringLiteral("\r\n") + QString(20, u' '))))
        << ui_.log.toStdString();
}

// Replaces the clock's sleep with a function that only notes the length of each pause, so a
// hundred waits of a second take no time and can be counted.
class Waits : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::clock::setSleepForTesting(
            [this](std::chrono::milliseconds pause) { pauses.push_back(pause); });
    }
    // The function writes to `pauses` of this fixture and must not outlive it.
    void TearDown() override { platform::clock::setSleepForTesting({}); }
    std::vector<std::chrono::milliseconds> pauses;
};

// A catalog table that answers for its first key only after `late` refreshes.
class ScriptedTable : public CatalogTableKeys {
  public:
    ScriptedTable(int keys, int late) : keys_(keys), late_(late) {}
    Refresh RefreshKeys() override {
        ++refreshes;
        return gone ? Refresh::TableGone : Refresh::Done;
    }
    int KeyCount() const override { return keys_; }
    // The reply depends on refreshes already made, so asking again without calling RefreshKeys in
    // between never changes it.
    std::optional<int> FirstKeyColumnCount() override {
        return refreshes > late_ ? std::optional(2) : std::nullopt;
    }
    int refreshes = 0;
    bool gone = false;

  private:
    int keys_;
    int late_;
};

TEST_F(Waits, KeysAreWaitedForASecondAtATimeUpToAHundredTimes) {
    ScriptedTable ready(1, 0);
    EXPECT_TRUE(RefreshCollectionCount(&ready));
    EXPECT_TRUE(pauses.empty());

    // With late = 3 the refreshes 1, 2 and 3 bring no answer and the fourth does. A pause follows
    // each failed one, which makes three.
    ScriptedTable late(1, 3);
    EXPECT_TRUE(RefreshCollectionCount(&late));
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(pauses.front(), std::chrono::milliseconds(1000));

    pauses.clear();
    // 1000 lies far beyond the limit, so the wait gives up after exactly 100 pauses.
    ScriptedTable never(1, 1000);
    EXPECT_FALSE(RefreshCollectionCount(&never));
    EXPECT_EQ(pauses.size(), 100u);

    pauses.clear();
    // No keys, a table that is gone and a null table are final answers: waiting could not help, so
    // the result is false without a single pause.
    ScriptedTable keyless(0, 0);
    EXPECT_FALSE(RefreshCollectionCount(&keyless));
    ScriptedTable gone(1, 0);
    gone.gone = true;
    EXPECT_FALSE(RefreshCollectionCount(&gone));
    EXPECT_FALSE(RefreshCollectionCount(nullptr));
    EXPECT_TRUE(pauses.empty());
}

// The sync editor as the provider check sees it: its write-back mode list.
class Editor {
  public:
    explicit Editor(int mode) {
        auto* modes = new QComboBox(&window);
        // The check receives only the window, so the list has to be found inside it by this name.
        // The window owns the list and deletes it.
        modes->setObjectName(QStringLiteral("cboType"));
        modes->addItems({QStringLiteral("publish"), QStringLiteral("manual"),
                         QStringLiteral("automatic"), QStringLiteral("fetch manual"),
                         QStringLiteral("fetch automatic")});
        // Modes count from 0 in the order above. The tests treat 0 and 1 as not writing back and
        // use 2, 3 and 4 for those that do.
        modes->setCurrentIndex(mode);
    }
    QWidget window;
};

// Adds ODBC data sources, a database file for "Magazzino" and a model record of the same name.
// Questions are recorded and answered with `answer`.
class ProviderCheck : public Lookups {
  protected:
    void SetUp() override {
        writeOdbcFixture();
        Lookups::SetUp();
        // Append creates the file if it is missing and keeps any content; being empty, it opens as
        // an empty database.
        QFile(scratchPath(QStringLiteral("magazzino.db"))).open(QIODevice::Append);
        model_.sources[QStringLiteral("Magazzino")] = {QStringLiteral("admin"), QString(), {}, {}};
        SetQuestionBoxForTesting([this](const QString& prompt, int style) {
            questions.append(prompt);
            EXPECT_EQ(style, 32 + 256) << "No by default";
            return answer;
        });
    }
    void TearDown() override {
        SetQuestionBoxForTesting({});
        Lookups::TearDown();
    }

    // The source name is always "Magazzino", even where a test points the connection string at
    // another data source. A changed string comes back through the reference.
    bool check(int mode, QString& connection) {
        Editor editor(mode);
        return CheckProviderForWriteBack(&editor.window, connection, QStringLiteral("Magazzino"));
    }

    QStringList questions;
    bool answer = true;
};

TEST_F(ProviderCheck, SyncsThatDoNotWriteBackPassUntouched) {
    for (const int mode : {0, 1}) {
        // The blanks around "=" show whether the string was touched: modes 0 and 1 must return
        // them unchanged.
        QString connection = QStringLiteral("Provider = MSDASQL;Data Source = Magazzino");
        EXPECT_TRUE(check(mode, connection));
        EXPECT_EQ(connection, QStringLiteral("Provider = MSDASQL;Data Source = Magazzino"));
    }
    QString direct = QStringLiteral("Provider = Microsoft.Jet.OLEDB.4.0;Data Source = x.mdb");
    EXPECT_TRUE(check(2, direct));
    // In a mode that writes back, the string is taken apart and put together again, which drops
    // the blanks around "=". The direct provider is already in use, so no question follows.
    EXPECT_EQ(direct, QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"));
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ProviderCheck, AnAccessDataSourceMovesToTheDirectProviderWhenTheOperatorAgrees) {
    // The path comes from the data source's ODBC entry, not from the string passed in, which names
    // only the data source.
    const QString oleDb = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                          scratchPath(QStringLiteral("magazzino.db")) +
                          QStringLiteral(";Persist Security Info=False");
    answer = false;
    QString declined = QStringLiteral("Provider=MSDASQL;Data Source=Magazzino");
    // A no ends the check with false and saves nothing, so the source keeps its old provider.
    EXPECT_FALSE(check(3, declined));
    EXPECT_TRUE(model_.saved.empty());

    answer = true;
    QString accepted = QStringLiteral("Provider=MSDASQL;Data Source=Magazzino");
    EXPECT_TRUE(check(2, accepted));
    // A yes must have two effects: the caller's string is replaced, and the same string is saved
    // with the model under the source's name. Without the second, the next load would bring the
    // old provider back.
    EXPECT_EQ(accepted, oleDb);
    ASSERT_EQ(model_.saved.size(), 1u);
    EXPECT_EQ(model_.saved[0].first, QStringLiteral("Magazzino"));
    EXPECT_EQ(model_.saved[0].second, oleDb);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith(
        QStringLiteral("Per sincronizzare indietro sul server, la connessione al database deve "
                       "utilizzare 'Microsoft Jet 4.0 OLE DB Provider' per database Access")));
}

TEST_F(ProviderCheck, UnattendedRunsAreAnsweredNoWithoutAsking) {
    // With the recording function gone, the silent mode set next has to supply the answer. It
    // counts as a no, and the log keeps the question with its reply.
    SetQuestionBoxForTesting({});
    gblnSilentMode = true;
    QString connection = QStringLiteral("Provider=MSDASQL;Data Source=Magazzino");
    EXPECT_FALSE(check(4, connection));
    EXPECT_TRUE(model_.saved.empty());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Vuoi cambiare il provider? - No")))
        << ui_.log.toStdString();
}

// Only an Access data source leads to the question; other kinds either pass with their provider or
// fail, and nothing is saved in either case.
TEST_F(ProviderCheck, OtherKindsPassAndUnresolvableOrUnopenableSourcesFail) {
    const struct {
        const char* dataSource;
        bool passes;
    } cases[] = {
        {"Listini", true},   // PostgreSQL: OTHER
        {"Ordini", true},    // ORACLE
        {"Nessuno", true},   // not listed: OTHER
        {"Sales", false},    // the user's SQL Server source lacks its database
        {"Vendite", false},  // SQL Server that cannot be reached
    };
    for (const auto& c : cases) {
        const QString given =
            QStringLiteral("Provider=MSDASQL;Data Source=") + QString::fromLatin1(c.dataSource);
        // A fresh copy for each case, because the check may write to it and `given` is needed for
        // the comparison.
        QString connection = given;
        EXPECT_EQ(check(2, connection), c.passes) << c.dataSource;
        // A source that keeps its provider keeps its string: the editor tells of a change
        // only when there is one.
        if (c.passes) {
            EXPECT_EQ(connection, given) << c.dataSource;
        }
    }
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(model_.saved.empty());
}

}  // namespace
