/*
 * Runs a sync in both directions between a server table whose names contain spaces and its table
 * on the web. SetUp prepares the site and the write-back, and makeSourceAndSync then builds the
 * source, the sync and its first run; each test calls it before anything else. The tests change
 * one side, run quotedSync() again and compare what sourceRows, webStates or the log show.
 * QuotedNamesCase picks the server and the kind of sync, and the helpers derive table names,
 * column names and quote marks from it, so one test body serves its cases.
 */
#include "corvane/model/fonti_dati.h"
#include "corvane/writeback/writeback_component.h"
#include "tests/engine/end_to_end/sync_fixture.h"
#include "tests/odbc/odbc_sources.h"

// The web's edits, new rows and deletions reach a server table whose names need quoting
// ("Listino prezzi", "codice art"), through a data source made with its connection string
// alone: no marks of its own, so its statements quote as its driver does. For a database
// sync, which keeps the source's names on the web, and for a web-product sync, which maps
// them onto the web product's columns.
namespace {

// The odbc pointer is not owned: it refers to a constant of this file, so a copied case stays
// valid. The price type has to be one the case's server accepts in CREATE TABLE.
struct QuotedNamesCase {
    const char* name;
    const OdbcSource* odbc;
    const char* priceType;
    bool webProduct;
};

const OdbcSource kQuotedMariaDb = kSources[0];
const OdbcSource kQuotedPostgres = postgresSource("PostgresUnicode", "PostgreSQL Unicode");

// Two cases of one driver get the same source database name, for example corvane_quoted_it_mariadb
// with the default run tag. createSourceDatabase drops and recreates it, so these cases must not
// run at the same time. QuotedWebProduct picks its cases from this array by index.
const QuotedNamesCase kQuotedCases[] = {
    {"MariaDbDatabaseSync", &kQuotedMariaDb, "decimal(10,2)", false},
    {"MariaDbWebProduct", &kQuotedMariaDb, "decimal(10,2)", true},
    {"PostgresDatabaseSync", &kQuotedPostgres, "numeric(10,2)", false},
    {"PostgresWebProduct", &kQuotedPostgres, "numeric(10,2)", true},
};

void PrintTo(const QuotedNamesCase& c, std::ostream* os) {
    *os << c.name;
}

class QuotedNames : public EndToEndTest, public ::testing::WithParamInterface<QuotedNamesCase> {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("quoted_") + runTag(), QStringLiteral("v5"));
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Reached only once the site is ready; after a SetUp that stopped early the pointer stays
        // null and TearDown leaves the installed write-back alone.
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
        // A zk_listino left over from an earlier run would make the plain CREATE TABLE in
        // makeSourceAndSync fail.
        web(QStringLiteral("DROP TABLE IF EXISTS `") + webTable() + u'`');
    }
    void TearDown() override {
        // writeBack_ is a member of this fixture, so the earlier write-back has to be in place
        // again before the fixture is destroyed.
        if (previousWriteBack_ != nullptr) {
            InstallSyncWriteBack(previousWriteBack_);
        }
        EndToEndTest::TearDown();
    }

    const QuotedNamesCase& param() const { return GetParam(); }
    // Also the name of the sync itself, by which quotedSync() finds it; the PRG_As rows repeat
    // zk_listino literally and must agree with it.
    QString webTable() const {
        return param().webProduct ? QStringLiteral("zk_listino") : QStringLiteral("Listino");
    }
    // For the source's SQL only: `codice art` on MariaDB, "codice art" on PostgreSQL. Statements
    // for the web use backticks in every case. A mark inside the name is not doubled, so names
    // must not contain one.
    QString quoted(const char* name) const {
        const QString mark = QLatin1String(param().odbc->quote);
        return mark + QLatin1String(name) + mark;
    }
    // The web's names of the three columns.
    QStringList webColumns() const {
        // Key, text, price: callers use these positions, and makeSourceAndSync pairs them with its
        // own list of source names, so both must keep the same order.
        return param().webProduct ? QStringList{"c_code", "c_name", "c_price"}
                                  : QStringList{"codice art", "descrizione", "prezzo netto"};
    }

    // The source table with three rows, and the sync of it as the editor or the web-product
    // wizard leaves it, with automatic write-back, after its first run.
    void makeSourceAndSync() {
        QString error;
        const QString connection =
            createSourceDatabase(*param().odbc, QStringLiteral("quoted"), &error);
        ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
        source_ = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(source_->Open(connection)) << source_->LastError().toStdString();
        // The 300 characters of descrizione leave room for the 140-character text that
        // QuotedWebProduct writes, longer than the web column's first 100.
        sourceExec(QStringLiteral("CREATE TABLE %1 (%2 varchar(20) NOT NULL PRIMARY KEY, "
                                  "descrizione varchar(300), %3 %4)")
                       .arg(quoted("Listino prezzi"), quoted("codice art"), quoted("prezzo netto"),
                            QLatin1String(param().priceType)));
        sourceExec(QStringLiteral("INSERT INTO %1 VALUES ('A1', 'Vite', 1.5), ('A2', 'Dado', "
                                  "2.5), ('A3', 'Bullone', 3)")
                       .arg(quoted("Listino prezzi")));
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        // "Genera" fills the connection string only.
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite"))
                .FontiDati()
                .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"), connection, {}, {},
                      false, {}, {}, {}, {}, QStringLiteral("MSDASQL"), false);
        QStringList select;
        const char* const names[] = {"codice art", "descrizione", "prezzo netto"};
        // On MariaDB a web product gets SELECT `codice art` As c_code, `descrizione` As c_name,
        // `prezzo netto` As c_price; a database sync gets the same columns without aliases.
        for (int c = 0; c < 3; ++c) {
            select.append(quoted(names[c]) + (param().webProduct
                                                  ? QStringLiteral(" As ") + webColumns()[c]
                                                  : QString()));
        }
        const QString query = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + quoted("Listino prezzi");
        Specifica& made = fonte.Specifiche().Crea(webTable(), QStringLiteral("Negozio"), query, 0,
                                                  1, 100, 0, false, false, param().webProduct);
        ASSERT_TRUE(made.Verifica(param().webProduct)) << ui_.log.toStdString();
        if (param().webProduct) {
            // The site made the web product's table; the wizard mapped it.
            web(QStringLiteral(
                "CREATE TABLE zk_listino (SyncStatus char(1) NOT NULL DEFAULT 'B', c_code "
                "varchar(20) NOT NULL PRIMARY KEY, c_name varchar(100), c_price double)"));
            made.SetTabella(webTable());
            const char* const webTypes[] = {"Text", "Text", "Double"};
            const int sizes[] = {20, 100, 0};
            // Writes one mapping row per column, such as c_name, descrizione, Text, 100, 0. The
            // sizes repeat the varchar lengths of the CREATE TABLE above, and only the first
            // column is marked as key.
            for (int c = 0; c < 3; ++c) {
                localExec(
                    QStringLiteral("INSERT INTO PRG_As (ID_Oggetto, WebCol, LocCol, WebType, "
                                   "WebSize, IsPk) VALUES ('zk_listino', '%1', '%2', '%3', "
                                   "'%4', %5)")
                        .arg(webColumns()[c], QLatin1String(names[c]), QLatin1String(webTypes[c]))
                        .arg(sizes[c])
                        .arg(c == 0 ? 1 : 0));
            }
        }
        // The key goes by its web name, c_code for a web product, although the source calls it
        // "codice art".
        ASSERT_TRUE(made.AggiungiIndice(QStringList{webColumns()[0]})) << ui_.log.toStdString();
        made.setWriteBack(2);
        ASSERT_TRUE(made.Salva());
        // Key, write-back mode and saving come before this run, which brings the three rows to the
        // web for the tests to start from.
        ASSERT_TRUE(made.Sincronizza(false, 0, false)) << ui_.log.toStdString();
    }

    // Looks the sync up by the names given in makeSourceAndSync, so it can be used only after that
    // has succeeded. The groups keep ownership.
    Specifica& quotedSync() {
        return *gobjGruppi->Item(QStringLiteral("Vendite"))
                    .FontiDati()
                    .Item(QStringLiteral("Negozio"))
                    .Specifiche()
                    .Item(webTable());
    }

    // "codice art" -> "descrizione|prezzo netto" of the source table.
    QMap<QString, QString> sourceRows() {
        QSqlQuery q(source_->Database());
        // The price as its database writes it: no number conversion in the client.
        const QString price = QString::fromLatin1(param().odbc->asText).arg(quoted("prezzo netto"));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1, descrizione, %2 FROM %3")
                               .arg(quoted("codice art"), price, quoted("Listino prezzi"))))
            << q.lastError().text().toStdString();
        QMap<QString, QString> rows;
        while (q.next()) {
            // Going through a double drops the trailing zeros of a two-decimal column: "3.00"
            // becomes "3" and "99.99" stays. QString::number keeps six significant digits by
            // default, so longer test prices would be rounded here.
            rows.insert(
                q.value(0).toString(),
                q.value(1).toString() + u'|' + QString::number(q.value(2).toString().toDouble()));
        }
        return rows;
    }

    QStringList webStates() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        // Sorted because the callers compare whole lists, with entries such as "A1:S" in key
        // order.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT CONCAT(`%1`, ':', SyncStatus) FROM `%2` ORDER "
                                          "BY 1")
                               .arg(webColumns()[0], webTable())))
            << q.lastError().text().toStdString();
        QStringList states;
        while (q.next()) {
            states.append(q.value(0).toString());
        }
        return states;
    }

    SourceWriteBack writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
};

TEST_P(QuotedNames, TheWebsEditNewRowAndDeletionReachTheSource) {
    ASSERT_NO_FATAL_FAILURE(makeSourceAndSync());
    // All three rows must be settled at 'S' first, otherwise the states checked at the end would
    // not show what the second run did.
    ASSERT_EQ(webStates(), (QStringList{"A1:S", "A2:S", "A3:S"})) << ui_.log.toStdString();
    const QStringList c = webColumns();
    // The edit, the new row and the deletion are marked 'V', 'B' and 'E', and one run has to carry
    // all three. For a database sync the columns here are `prezzo netto` and `codice art`, for a
    // web product c_price and c_code.
    web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'V', `%2` = 99.99 WHERE `%3` = 'A1'")
            .arg(webTable(), c[2], c[0]));
    web(QStringLiteral("INSERT INTO `%1` (SyncStatus, `%2`, `%3`, `%4`) VALUES ('B', 'W1', "
                       "'Rondella', 0.25)")
            .arg(webTable(), c[0], c[1], c[2]));
    web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'E' WHERE `%2` = 'A2'").arg(webTable(), c[0]));
    // Leaves only the second run's messages for the log check below.
    ui_.log.clear();
    ASSERT_TRUE(quotedSync().Sincronizza(false, 0, false)) << ui_.log.toStdString();
    const QMap<QString, QString> expected{
        {"A1", "Vite|99.99"}, {"A3", "Bullone|3"}, {"W1", "Rondella|0.25"}};
    EXPECT_EQ(sourceRows(), expected) << ui_.log.toStdString();
    // The edited and the new row are back at 'S', and the row marked 'E' has left the web table
    // too.
    EXPECT_EQ(webStates(), (QStringList{"A1:S", "A3:S", "W1:S"})) << ui_.log.toStdString();
    // Checked apart from the run's result, so that a message about something not carried out fails
    // the test even when the run returns true.
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("non è stato eseguito"))) << ui_.log.toStdString();
}

// The web product's table is the site's: a text column widened since the sync was mapped takes
// the longer texts, and one narrowed leaves out only the rows it cannot hold, named in the log,
// while every other change still reaches the web.
class QuotedWebProduct : public QuotedNames {};

TEST_P(QuotedWebProduct, ARunJudgesTextsByTheWebTableAsItStands) {
    ASSERT_NO_FATAL_FAILURE(makeSourceAndSync());
    const auto webNames = [this] {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT c_code, c_name FROM zk_listino")));
        QMap<QString, QString> rows;
        while (q.next()) {
            rows.insert(q.value(0).toString(), q.value(1).toString());
        }
        return rows;
    };
    // The name is pasted into the statement as it is, so it must not contain an apostrophe.
    const auto setName = [this](const char* key, const QString& name) {
        sourceExec(
            QStringLiteral("UPDATE %1 SET descrizione = '%2' WHERE %3 = '%4'")
                .arg(quoted("Listino prezzi"), name, quoted("codice art"), QLatin1String(key)));
    };
    const QString overlong = QStringLiteral("Vite autofilettante ").repeated(7);  // 140
    // The 140 characters exceed the 100 recorded in PRG_As but fit the 200 of the altered table,
    // so the text arrives only if the run goes by the table.
    web(QStringLiteral("ALTER TABLE zk_listino MODIFY c_name varchar(200)"));
    setName("A1", overlong);
    ui_.log.clear();
    ASSERT_TRUE(quotedSync().Sincronizza(false, 0, false)) << ui_.log.toStdString();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("più lungo"))) << ui_.log.toStdString();
    EXPECT_EQ(webNames().value(QStringLiteral("A1")), overlong);

    // The long text must leave the web before the column shrinks to 10 characters. After this run
    // the names there have 4, 4 and 7 characters and all fit.
    setName("A1", QStringLiteral("Vite"));
    ASSERT_TRUE(quotedSync().Sincronizza(false, 0, false)) << ui_.log.toStdString();
    web(QStringLiteral("ALTER TABLE zk_listino MODIFY c_name varchar(10)"));
    setName("A2", QStringLiteral("Dado cieco"));       // 10: fits
    setName("A3", QStringLiteral("Bullone a testa"));  // 15: does not
    ui_.log.clear();
    // The run still has to succeed with a row it cannot place; the log then names that row by its
    // key and the column at fault.
    ASSERT_TRUE(quotedSync().Sincronizza(false, 0, false)) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("più lungo"))) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("c_code = A3; (c_name)"))) << ui_.log.toStdString();
    // A3 keeps its earlier name on the web, while A2, changed before the same run, gets its new
    // one.
    EXPECT_EQ(webNames(),
              (QMap<QString, QString>{{"A1", "Vite"}, {"A2", "Dado cieco"}, {"A3", "Bullone"}}))
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sources, QuotedNames, ::testing::ValuesIn(kQuotedCases),
                         [](const ::testing::TestParamInfo<QuotedNamesCase>& info) {
                             return std::string(info.param.name);
                         });

// Indexes 1 and 3 are the web-product cases. The test names zk_listino and its columns directly,
// and a database sync has no such table, so these indexes must follow any reordering of
// kQuotedCases.
INSTANTIATE_TEST_SUITE_P(Sources, QuotedWebProduct,
                         ::testing::Values(kQuotedCases[1], kQuotedCases[3]),
                         [](const ::testing::TestParamInfo<QuotedNamesCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
