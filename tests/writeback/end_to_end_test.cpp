#include "corvane/model/fonti_dati.h"
#include "corvane/writeback/row_selection.h"
#include "corvane/writeback/writeback_component.h"
#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

// A SQLite source synced to the reference site with write-back; the web application then
// changes, adds and deletes rows by SQL, and the next run brings them into the source.
class WriteBackEndToEnd : public EndToEndTest {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2e_writeback"), QStringLiteral("v5"));
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
    }
    void TearDown() override {
        InstallSyncWriteBack(previousWriteBack_);
        gblnSilentMode = false;
        EndToEndTest::TearDown();
    }

    // The first run with the given mode: the source's rows reach the web.
    void startWith(int mode) {
        makeSource(20);
        sync().setWriteBack(mode);
        ASSERT_TRUE(sync().Salva());
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        ASSERT_EQ(webRows().size(), 20);
    }

    // The web application's changes: a new row and a changed row with awkward values, a
    // deleted row.
    void changeOnTheWeb() {
        web("INSERT INTO Articoli (SyncStatus, Codice, Nome, Nota, Prezzo, Giorno, Qta) VALUES "
            "('B', 'W0001', 'dal web l''è €', 'a\\\\b\\r\\nc \"q\"', 7.5, "
            "'1999-12-31 13:14:15', NULL)");
        web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'O''Brien é', Nota = NULL, Qta = 77, "
            "Giorno = '2001-02-03 04:05:06' WHERE Codice = 'K0004'");
        web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0005'");
    }

    // `toTheSecond`: a date written through an ODBC driver carries its (zero) fraction of a
    // second, which the comparison leaves out.
    QMap<QString, QString> sourceRows(bool toTheSecond = false) {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT 'S', Codice, Nome, Nota, Prezzo, %1, Qta FROM "
                                          "Articoli")
                               .arg(toTheSecond ? QStringLiteral("substr(Giorno, 1, 19)")
                                                : QStringLiteral("Giorno"))));
        return values(readRows(q));
    }

    // The data source reaches the same database through its ODBC driver: a source of kind
    // "OTHER".
    void reachTheSourceThroughOdbc() {
        const QString path = source_->ConnectionString().section(QStringLiteral("Data Source="), 1);
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
        fonte.setStringaConnessione(QStringLiteral("Driver={SQLite3};Database=") + path);
        ASSERT_TRUE(fonte.Salva());
    }

    SourceWriteBack writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
};

const QString kNewRow = QStringLiteral("dal web l'è €|a\\b\r\nc \"q\"|7.5|1999-12-31 13:14:15|~");
const QString kChangedRow = QStringLiteral("O'Brien é|~|4.25|2001-02-03 04:05:06|77");

// The same source reached through its ODBC driver: a source of kind "OTHER".
TEST_F(WriteBackEndToEnd, AnOdbcSourceGetsTheWebsChangesToo) {
    makeSource(20);
    reachTheSourceThroughOdbc();
    ASSERT_EQ(GetServerType(sync()), QStringLiteral("OTHER"));
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    changeOnTheWeb();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const auto source = sourceRows(true);
    EXPECT_EQ(source.value("W0001"), kNewRow);
    EXPECT_EQ(source.value("K0004"), kChangedRow);
    EXPECT_FALSE(source.contains("K0005"));
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 20}}));
}

TEST_F(WriteBackEndToEnd, TheWebsChangesReachTheSourceWithTheirValuesIntact) {
    startWith(2);
    changeOnTheWeb();
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    const auto source = sourceRows();
    EXPECT_EQ(source.size(), 20);
    EXPECT_EQ(source.value("W0001"), kNewRow);
    EXPECT_EQ(source.value("K0004"), kChangedRow);
    EXPECT_FALSE(source.contains("K0005"));
    EXPECT_EQ(source.value("K0010").section(u'|', 0, 0), QStringLiteral("Caffè \"forte\" '€'"));

    // Web and local copy are settled: every web row "S", the deleted row gone everywhere.
    const auto remote = webRows();
    EXPECT_EQ(states(remote), (QMap<QString, int>{{"S", 20}}));
    EXPECT_FALSE(remote.contains("K0005"));
    const auto local = localRows();
    EXPECT_EQ(states(local), (QMap<QString, int>{{"S", 20}}));
    EXPECT_EQ(values(local), source);

    // A further run finds nothing to do and changes nothing.
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(sourceRows(), source);
}

// A source's bit column keeps its own form: the web holds a Boolean as -1 or 0, but a
// change of another column leaves the bit as the source has it, and a bit the web changed
// arrives as the source's own true or false, by either way of writing back.
class BitColumn : public WriteBackEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(BitColumn, KeepsTheSourcesOwnFormWhateverTheWebChanged) {
    const QString path = createSource(QStringLiteral("bits"));
    sourceExec(QStringLiteral(
        "CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Attivo bit)"));
    sourceExec(
        QStringLiteral("INSERT INTO Articoli VALUES ('K0001', 'uno', 1), ('K0002', 'due', "
                       "0), ('K0003', 'tre', 1), ('K0004', 'quattro', 0)"));
    addSync(path, QStringList{QStringLiteral("Codice")});
    if (GetParam()) {
        reachTheSourceThroughOdbc();
    }
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'uno dal web' WHERE Codice = 'K0001'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'due dal web' WHERE Codice = 'K0002'");
    web("UPDATE Articoli SET SyncStatus = 'V', Attivo = 0 WHERE Codice = 'K0003'");
    web("UPDATE Articoli SET SyncStatus = 'V', Attivo = -1 WHERE Codice = 'K0004'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    QSqlQuery q(source_->Database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT Codice, Nome, quote(Attivo) FROM Articoli ORDER BY Codice")));
    QStringList rows;
    while (q.next()) {
        rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
    }
    EXPECT_EQ(rows, (QStringList{"K0001|uno dal web|1", "K0002|due dal web|0", "K0003|tre|0",
                                 "K0004|quattro|1"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, BitColumn, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Odbc") : std::string("Jet");
});

// A date column declared a day or a time of day gets the web's change in that form, and
// keeps its own value when the web changed another column, whether the rows go set-based (a
// database file) or one by one (the same file through its ODBC driver).
class DateForms : public WriteBackEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(DateForms, ADayOrATimeOfDayKeepsItsOwnForm) {
    const QString path = createSource(QStringLiteral("date_forms"));
    sourceExec(
        QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), "
                       "Giorno date, Ora time, Quando datetime)"));
    sourceExec(
        QStringLiteral("INSERT INTO Articoli VALUES ('K0001', 'uno', '1800-01-01', '13:45:00', "
                       "'2020-01-01 10:00:00'), ('K0002', 'due', '1800-01-01', '13:45:00', "
                       "'2020-01-01 10:00:00')"));
    addSync(path, QStringList{QStringLiteral("Codice")});
    if (GetParam()) {
        reachTheSourceThroughOdbc();
    }
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web("UPDATE Articoli SET SyncStatus = 'V', Giorno = '2021-05-06', Ora = '1899-12-30 "
        "14:15:16', Quando = '2021-05-06 00:00:00' WHERE Codice = 'K0001'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'due dal web' WHERE Codice = 'K0002'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    QSqlQuery q(source_->Database());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT Codice, Nome, quote(Giorno), quote(Ora), quote(substr(Quando, 1, 19)) FROM "
        "Articoli ORDER BY Codice")));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int c = 0; c < 5; ++c) {
            values.append(q.value(c).toString());
        }
        rows.append(values.join(u'|'));
    }
    EXPECT_EQ(rows,
              (QStringList{"K0001|uno|'2021-05-06'|'14:15:16'|'2021-05-06 00:00:00'",
                           "K0002|due dal web|'1800-01-01'|'13:45:00'|'2020-01-01 10:00:00'"}))
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sources, DateForms, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Odbc") : std::string("Jet");
});

// A row the source refuses costs only that row, whether the rows go set-based (a database
// file) or one by one (the same file through its ODBC driver).
class RefusedRow : public WriteBackEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedRow, CostsOnlyItselfAndComesAgainOnceTheSourceAcceptsIt) {
    makeSource(20);
    if (GetParam()) {
        reachTheSourceThroughOdbc();
    }
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    changeOnTheWeb();
    sourceExec(
        "CREATE TRIGGER no_name BEFORE UPDATE ON Articoli WHEN NEW.Nome = "
        "'O''Brien é' BEGIN SELECT RAISE(ABORT, 'nome rifiutato'); END");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("nome rifiutato"))) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("K0004"))) << ui_.log.toStdString();
    const auto source = sourceRows(GetParam());
    EXPECT_EQ(source.value("K0004").section(u'|', 0, 0), QStringLiteral("Articolo 4"));
    EXPECT_EQ(source.value("W0001"), kNewRow);
    EXPECT_FALSE(source.contains("K0005"));
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 19}, {"V", 1}}));
    EXPECT_EQ(webRows().value("K0004").section(u'|', 0, 0), QStringLiteral("V"));

    // Once the source accepts the row, the next run writes it.
    sourceExec("DROP TRIGGER no_name");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(sourceRows(GetParam()).value("K0004"), kChangedRow);
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 20}}));
}

INSTANTIATE_TEST_SUITE_P(Sources, RefusedRow, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Odbc") : std::string("Jet");
});

// A query with a filter names no one table the web's rows belong to: nothing is written,
// the run fails saying why, and the web's changes wait.
TEST_F(WriteBackEndToEnd, AQueryThatCannotBeWrittenBackWritesNothing) {
    startWith(2);
    const auto before = sourceRows();
    changeOnTheWeb();
    sync().setStringaSql(QStringLiteral("SELECT * FROM Articoli WHERE Codice IS NOT NULL"));
    ASSERT_TRUE(sync().Salva());
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("non può essere sincronizzata")))
        << ui_.log.toStdString();
    EXPECT_EQ(sourceRows(), before);
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"B", 1}, {"E", 1}, {"S", 18}, {"V", 1}}));
}

// A sync's query with "FROM Other" in a comment or a string literal before its own FROM:
// the web's change reaches the table the query reads, the table named in passing is left as
// it was, and the change stays on the web.
struct CommentedQueryCase {
    const char* name;
    const char* query;
};

class CommentedQuery : public WriteBackEndToEnd,
                       public ::testing::WithParamInterface<CommentedQueryCase> {
  protected:
    QMap<QString, QString> rowsOf(const QString& table) {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(
            QStringLiteral("SELECT 'S', Codice, Nome, Nota, Prezzo, Giorno, Qta FROM ") + table));
        return values(readRows(q));
    }
};

TEST_P(CommentedQuery, TheWebsChangeReachesTheTableTheQueryReads) {
    makeSource(5);
    sourceExec("CREATE TABLE Other AS SELECT * FROM Articoli");
    sync().setStringaSql(QString::fromUtf8(GetParam().query));
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const auto other = rowsOf(QStringLiteral("Other"));
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice = 'K0003'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("Articoli")).value("K0003").section(u'|', 0, 0),
              QStringLiteral("dal web"));
    EXPECT_EQ(rowsOf(QStringLiteral("Other")), other);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webRows().value("K0003").section(u'|', 0, 1), QStringLiteral("S|dal web"));
}

INSTANTIATE_TEST_SUITE_P(
    Queries, CommentedQuery,
    ::testing::Values(
        CommentedQueryCase{"BlockComment",
                           "SELECT Codice, Nome, Nota, Prezzo, Giorno, Qta /* FROM Other */ "
                           "FROM Articoli"},
        CommentedQueryCase{"LineComment",
                           "SELECT Codice, Nome, Nota, Prezzo, Giorno, Qta\n-- FROM Other\n"
                           "FROM Articoli"},
        CommentedQueryCase{"BracketedTable",
                           "SELECT Codice, Nome, Nota, Prezzo, Giorno, Qta /* FROM Other */ "
                           "FROM [Articoli]"},
        CommentedQueryCase{"StringLiteral",
                           "SELECT Codice, Nome, nullif(Nota, ' FROM Other ') Nota, Prezzo, "
                           "Giorno, Qta FROM Articoli"}),
    [](const auto& info) { return std::string(info.param.name); });

// A source value that the web cannot hold (characters outside Windows-1252, trailing
// blanks in a CHAR column) reaches the web in a lossy form; a web change of another column
// of the row must not write that lossy form back over the source's value.
struct LossyCase {
    const char* key;
    const char* sourceSet;  // before the first run
    const char* webSet;     // the web application's change
    const char* expected;   // Nome|Nota|Prezzo|Giorno|Qta in the source afterwards
};

class LossyWebForm : public WriteBackEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(LossyWebForm, ColumnsTheWebDidNotChangeKeepTheSourcesValue) {
    const LossyCase cases[] = {
        {"K0003", "Nome = 'Ω caffè  ', Nota = '日本 e Ω  '", "Qta = 99",
         "Ω caffè  |日本 e Ω  |3.25|2021-12-04 23:59:58|99"},
        {"K0006", "Nome = '日本', Nota = '  riga  '", "Nome = 'nuovo'",
         "nuovo|  riga  |6.25|2021-12-07 23:59:58|6"},
        {"K0007", "Nome = '   ', Nota = 'Ω'", "Prezzo = 1.5", "   |Ω|1.5|2021-12-08 23:59:58|7"},
        // A column the web really changed gets the web's value, lossy as it is.
        {"K0008", "Nota = '日本'", "Nota = '?? più'",
         "Articolo 8|?? più|8.25|2021-12-09 23:59:58|8"},
    };
    makeSource(20);
    for (const LossyCase& c : cases) {
        sourceExec(QStringLiteral("UPDATE Articoli SET %1 WHERE Codice = '%2'")
                       .arg(QString::fromUtf8(c.sourceSet), QLatin1String(c.key)));
    }
    if (GetParam()) {
        reachTheSourceThroughOdbc();
    }
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    for (const LossyCase& c : cases) {
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', %1 WHERE Codice = '%2'")
                .arg(QString::fromUtf8(c.webSet), QLatin1String(c.key)));
    }
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const auto source = sourceRows(GetParam());
    for (const LossyCase& c : cases) {
        EXPECT_EQ(source.value(QLatin1String(c.key)), QString::fromUtf8(c.expected)) << c.key;
    }
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 20}}));

    // The next runs leave the source as it is.
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(sourceRows(GetParam()), source);
}

INSTANTIATE_TEST_SUITE_P(Sources, LossyWebForm, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Odbc") : std::string("Jet");
});

// A web change to a key that the source holds twice cannot say which source row it means:
// it reaches neither, and waits on the web until the source is put right.
TEST_F(WriteBackEndToEnd, AChangeToAKeyTheSourceHoldsTwiceWaitsUntilTheSourceIsMended) {
    startWith(2);
    sourceExec("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('K0004', 'doppio', 2)");
    sourceExec("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('K0005', 'doppio', 2)");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice = 'K0004'");
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0005'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    QSqlQuery q(source_->Database());
    ASSERT_TRUE(
        q.exec("SELECT Codice, Nome FROM Articoli WHERE Codice IN ('K0004', 'K0005') "
               "ORDER BY rowid"));
    QStringList kept;
    while (q.next()) {
        kept.append(q.value(0).toString() + u'|' + q.value(1).toString());
    }
    EXPECT_EQ(kept, (QStringList{"K0004|Articolo 4", "K0005|Articolo 5", "K0004|doppio",
                                 "K0005|doppio"}));
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("valori duplicati"))) << ui_.log.toStdString();
    EXPECT_EQ(webRows().value("K0004").section(u'|', 0, 1), QStringLiteral("V|dal web"));
    EXPECT_EQ(webRows().value("K0005").section(u'|', 0, 0), QStringLiteral("E"));

    sourceExec("DELETE FROM Articoli WHERE Nome = 'doppio'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const auto source = sourceRows();
    EXPECT_EQ(source.value("K0004").section(u'|', 0, 0), QStringLiteral("dal web"));
    EXPECT_FALSE(source.contains("K0005"));
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 19}}));
}

// Stands in for the window of a run whose site stops answering as the exchange begins.
class SiteGoneAtTheExchange : public RunUi {
  public:
    void appendLogText(const QString& text) override {
        RunUi::appendLogText(text);
        if (text.contains(QStringLiteral("Inizio Sincronizzazione dati remoti"))) {
            gstrWebAddress = QStringLiteral("http://127.0.0.1:9/v5");
        }
    }
};

// A run that fails between its exploration and its exchange leaves nothing of the keys the
// source held twice to the next run of the same program: once the source is put right, the
// web's change of such a key meets the source's edit by the priority at once, instead of
// waiting while the source's row goes to the web.
TEST_F(WriteBackEndToEnd, ARunThatFailsBeforeItsExchangeLeavesNoDuplicateToTheNextRun) {
    startWith(2);
    const QString address = gstrWebAddress;
    for (const int priority : {0, 1}) {
        const QString key = priority == 0 ? QStringLiteral("K0004") : QStringLiteral("K0006");
        const QString twin = key.toLower();
        SCOPED_TRACE(priority);
        sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('%1', "
                                  "'doppio', 2)")
                       .arg(twin));
        sourceExec(
            QStringLiteral("UPDATE Articoli SET Nome = 'fonte' WHERE Codice = '%1'").arg(key));
        {
            SiteGoneAtTheExchange siteGone;
            const ScopedShellUi failing{siteGone};
            gblnSilentMode = true;  // an unattended run gives up without asking
            EXPECT_FALSE(run(priority)) << siteGone.log.toStdString();
            gblnSilentMode = false;
            EXPECT_TRUE(siteGone.log.contains(QStringLiteral("valori duplicati")))
                << siteGone.log.toStdString();
        }
        gstrWebAddress = address;
        sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = '%1'").arg(twin));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice = "
                           "'%1'")
                .arg(key));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << ui_.log.toStdString();
        const std::string log = ui_.log.toStdString();
        EXPECT_FALSE(ui_.log.contains(QStringLiteral("in attesa"))) << log;
        const QString winner = priority == 0 ? QStringLiteral("fonte") : QStringLiteral("dal web");
        EXPECT_EQ(sourceRows().value(key).section(u'|', 0, 0), winner) << log;
        EXPECT_EQ(webRows().value(key).section(u'|', 0, 1), QStringLiteral("S|") + winner) << log;
        EXPECT_TRUE(ui_.log.contains(priority == 0
                                         ? QStringLiteral("Modifiche del WEB scartate")
                                         : QStringLiteral("Modifiche della fonte scartate")))
            << log;
        EXPECT_FALSE(sourceRows().contains(twin)) << log;
    }
}

// The web's key takes "Zoé" and "Zoe" for one: each source row ends on a web row of its own
// or is named at every run, and no web row is overwritten by another key's row.
TEST_F(WriteBackEndToEnd, KeysTheWebTakesForOneNeverShareAWebRow) {
    startWith(2);
    // Before the same run, the web inserts "Zoé" and the source adds "Zoe".
    web("INSERT INTO Articoli (SyncStatus, Codice, Nome, Qta) VALUES ('B', 'Zoé', 'web z1', 1)");
    sourceExec("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('Zoe', 'z2', 1)");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ui_.log.clear();
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = Zoe;"))) << ui_.log.toStdString();
        EXPECT_EQ(webRows().value("Zoé").section(u'|', 0, 1), QStringLiteral("S|web z1"));
        EXPECT_FALSE(webRows().contains("Zoe"));
        EXPECT_EQ(sourceRows().value("Zoé").section(u'|', 0, 0), QStringLiteral("web z1"));
        EXPECT_EQ(sourceRows().value("Zoe").section(u'|', 0, 0), QStringLiteral("z2"));
    }

    // The web deletes its row, which leaves the source; the source's "Zoe" then takes a web
    // row of its own.
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'Zoé'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_FALSE(sourceRows().contains("Zoé"));
    EXPECT_FALSE(webRows().contains("Zoé"));
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webRows().value("Zoe").section(u'|', 0, 1), QStringLiteral("S|z2"));
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 21}}));
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("valori duplicati")));
}

// An earlier version sent "Perche" and "Perché" onto one web row, which holds "Perché". When
// the web deletes it, the deletion reaches the source and "Perche" is sent again at once.
TEST_F(WriteBackEndToEnd, TheRowThatSharedAWebRowTheWebDeletedIsSentAgain) {
    startWith(2);
    sourceExec("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('Perche', 'senza accento', 1)");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    sourceExec("INSERT INTO Articoli (Codice, Nome, Qta) VALUES ('Perché', 'con accento', 1)");
    localExec(
        "INSERT INTO Articoli (SyncStatus, Codice, Nome, Qta) VALUES ('S', 'Perché', "
        "'con accento', 1)");
    web("UPDATE Articoli SET Codice = 'Perché', Nome = 'con accento' WHERE Codice = 'Perche'");

    web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'Perché'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_FALSE(sourceRows().contains("Perché"));
    EXPECT_EQ(sourceRows().value("Perche").section(u'|', 0, 0), QStringLiteral("senza accento"));
    EXPECT_EQ(webRows().value("Perche").section(u'|', 0, 1), QStringLiteral("S|senza accento"));
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 21}}));
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("valori duplicati")));
}

bool confirmAsItIs(const QString&, const QString&) {
    return true;
}

bool untickTheNewRow(const QString&, const QString&) {
    QSqlQuery q(gcnnLocale->Database());
    return q.exec(QStringLiteral("UPDATE [%1] SET SyncDove = 'Non' WHERE Codice = 'W0001'")
                      .arg(selectionTableName()));
}

TEST_F(WriteBackEndToEnd, AManualWriteBackWritesOnlyTheKeptRowsAndNeverWaitsUnattended) {
    const RowSelectionPrompt previous = installRowSelectionPrompt(&confirmAsItIs);
    startWith(1);
    changeOnTheWeb();
    // Unattended: nothing is asked and nothing written; the web rows stay marked.
    gblnSilentMode = true;
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    gblnSilentMode = false;
    EXPECT_EQ(sourceRows().value("K0004").section(u'|', 0, 0), QStringLiteral("Articolo 4"));
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"B", 1}, {"E", 1}, {"S", 18}, {"V", 1}}));

    // Interactive: the operator leaves the new row out.
    installRowSelectionPrompt(&untickTheNewRow);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    installRowSelectionPrompt(previous);
    const auto source = sourceRows();
    EXPECT_EQ(source.value("K0004"), kChangedRow);
    EXPECT_FALSE(source.contains("K0005"));
    EXPECT_FALSE(source.contains("W0001"));
    EXPECT_EQ(webRows().value("W0001").section(u'|', 0, 0), QStringLiteral("B"));
}

}  // namespace
