#include <QDir>
#include <QSqlRecord>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exploration.h"
#include "corvane/engine/exploration_marks.h"
#include "corvane/engine/exploration_sql.h"
#include "corvane/shared/config_queries.h"
#include "engine_fixture.h"
#include "platform/ado/connection.h"

namespace {

// A local copy T in the store and a source table S in a database of its own.
class ExplorationTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        static int counter = 0;
        sourcePath_ = scratchPath(QStringLiteral("source%1.db").arg(++counter));
        QFile::remove(sourcePath_);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(sourcePath_, &error));
        ASSERT_TRUE(source_.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                 sourcePath_))
            << source_.LastError().toStdString();
        runFolder_ = scratchPath(QStringLiteral("run%1").arg(counter));
        QDir().mkpath(runFolder_);
    }

    void source(const QString& statement) {
        ASSERT_TRUE(source_.Execute(statement)) << source_.LastError().toStdString() << "\n"
                                                << statement.toStdString();
    }

    SyncSettings sync(const QString& name, int priority = 0) {
        SyncSettings s;
        s.ID_Specifica = name;
        s.NomeFonte = QStringLiteral("Fonte");
        s.Priorità = priority;
        s.StringaSql = QStringLiteral("select * from S");
        s.Tabella = describe(name);
        s.primaryKeyName = QStringLiteral("PRIMARIA");
        return s;
    }

    QString explore(const SyncSettings& s, bool silent = false) {
        ExplorationPlace place{store(), store(), &source_, runFolder_, kWork, silent, {}};
        QString error = QStringLiteral("not run");
        SyncStepA_optimized(s, place, error);
        return error;
    }

    QString sourcePath_;
    QString runFolder_;
    platform::ado::Connection source_;
};

}  // namespace

TEST_F(ExplorationTest, MarksEveryLocalStateAgainstAChangedSource) {
    struct Case {
        int id;
        const char* localState;
        const char* localName;  // nullptr: Null
        const char* localQty;
        bool inSource;
        const char* sourceName;
        const char* sourceQty;
        const char* expectedPriority0;  // "state|name|qty" after the step, "gone" when deleted
        // With priority 1, or when the web's changes are written back: a "W" row holds the
        // web's values until the source has them, and is never taken for a source change.
        const char* expectedPriority1;
    };
    const Case cases[] = {
        {1, "S", "a", "1", true, "a", "1", "S|a|1", "S|a|1"},
        {2, "S", "a", "1", true, "b", "1", "U|b|1", "U|b|1"},
        {3, "S", "abc", "1", true, "ABC", "1", "U|ABC|1", "U|ABC|1"},   // letter case only
        {4, "S", "a", "1", true, "a", nullptr, "U|a|~", "U|a|~"},       // value -> Null
        {5, "S", "a", nullptr, true, "a", "5", "U|a|5", "U|a|5"},       // Null -> value
        {6, "W", "a", "1", true, "z", "1", "U|z|1", "W|a|1"},           // web row, source changed
        {7, "W", "a", "1", false, nullptr, nullptr, "W|a|1", "W|a|1"},  // web row, gone from source
        {8, "R", "a", "1", false, nullptr, nullptr, "R|a|1", "R|a|1"},
        {9, "S", "a", "1", false, nullptr, nullptr, "D|a|1", "D|a|1"},
        {10, "D", "a", "1", true, "new", "2", "A|new|2", "A|new|2"},     // back, other values
        {11, "D", "a", "1", true, "a", "1", "D|a|1", "D|a|1"},           // back, same values
        {12, "R", "abc", "1", true, "ABC", "1", "R|abc|1", "R|abc|1"},   // back, case only
        {13, "A", "old", "1", true, "cur", "1", "A|cur|1", "A|cur|1"},   // unsent: found again
        {14, "U", "old", "1", false, nullptr, nullptr, "gone", "gone"},  // unsent and gone
        {15, "", "a", "1", false, nullptr, nullptr, "D|a|1", "D|a|1"},
        {16, nullptr, nullptr, nullptr, true, "fresh", "7", "A|fresh|7",
         "A|fresh|7"},  // new in source
    };
    auto literal = [](const char* v) {
        return v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : QStringLiteral("NULL");
    };
    const std::pair<int, bool> settings[] = {{0, false}, {1, false}, {0, true}};
    for (const auto& [priority, writesBack] : settings) {
        SCOPED_TRACE(::testing::Message()
                     << "priority " << priority << ", write-back " << writesBack);
        exec(QStringLiteral("drop table if exists [Articoli]"));
        ddl(
            QStringLiteral("create table [Articoli] ([SyncStatus] text(1), [id] long, [name] "
                           "text(50), [qty] long, "
                           "constraint [PRIMARIA] primary key ([id]))"));
        source(QStringLiteral("drop table if exists S"));
        source(QStringLiteral("create table S (id long, name text(50), qty long, extra text(5))"));
        for (const Case& c : cases) {
            if (c.localState) {
                exec(QStringLiteral("insert into [Articoli] values (%1, %2, %3, %4)")
                         .arg(literal(c.localState))
                         .arg(c.id)
                         .arg(literal(c.localName), literal(c.localQty)));
            }
            if (c.inSource) {
                source(QStringLiteral("insert into S values (%1, %2, %3, 'x')")
                           .arg(c.id)
                           .arg(literal(c.sourceName), literal(c.sourceQty)));
            }
        }
        SyncSettings settled = sync(QStringLiteral("Articoli"), priority);
        settled.writesBack = writesBack;
        ASSERT_EQ(explore(settled), QString());
        for (const Case& c : cases) {
            const QStringList row =
                rows(QStringLiteral("select SyncStatus, name, qty from [Articoli] where id = %1")
                         .arg(c.id));
            const QString expected = QString::fromUtf8(
                priority == 0 && !writesBack ? c.expectedPriority0 : c.expectedPriority1);
            EXPECT_EQ(row.value(0, QStringLiteral("gone")), expected) << "row " << c.id;
        }
        // A second run on the unchanged source, once the marks are settled, marks nothing.
        exec(QStringLiteral(
            "update [Articoli] set SyncStatus = 'S' where SyncStatus in ('A', 'U')"));
        exec(QStringLiteral("delete from [Articoli] where SyncStatus = 'D'"));
        // Row 11 kept its "D" while back in the source: settled, it would be new again.
        source(QStringLiteral("delete from S where id = 11"));
        ASSERT_EQ(explore(settled), QString());
        EXPECT_EQ(rows(QStringLiteral(
                      "select count(*) from [Articoli] where SyncStatus in ('A', 'U', 'D')")),
                  QStringList{QStringLiteral("0")});
    }
}

TEST_F(ExplorationTest, ComparesWideTablesInGroupsWithCompositeKeys) {
    QStringList columns, sourceColumns, values;
    for (int i = 1; i <= 35; ++i) {
        columns << QStringLiteral("[c%1] text(10)").arg(i, 2, 10, QLatin1Char('0'));
        sourceColumns << QStringLiteral("c%1 text(10)").arg(i, 2, 10, QLatin1Char('0'));
        values << QStringLiteral("'v%1'").arg(i);
    }
    ddl(QStringLiteral("create table [Wide] ([SyncStatus] text(1), [k1] text(10), [k2] long, %1, "
                       "constraint [PRIMARIA] primary key ([k1], [k2]))")
            .arg(columns.join(QStringLiteral(", "))));
    source(QStringLiteral("create table S (k1 text(10), k2 long, %1)")
               .arg(sourceColumns.join(QStringLiteral(", "))));
    for (const QString& key :
         {QStringLiteral("'a', 1"), QStringLiteral("'a', 2"), QStringLiteral("'b', 1")}) {
        exec(QStringLiteral("insert into [Wide] values ('S', %1, %2)")
                 .arg(key, values.join(QStringLiteral(", "))));
        source(QStringLiteral("insert into S values (%1, %2)")
                   .arg(key, values.join(QStringLiteral(", "))));
    }
    source(QStringLiteral(
        "update S set c33 = 'changed' where k1 = 'a' and k2 = 2"));  // second group only
    source(QStringLiteral("update S set c01 = 'one', c35 = 'two' where k1 = 'b'"));  // both groups
    const SyncSettings s = sync(QStringLiteral("Wide"));
    ASSERT_EQ(explore(s), QString());
    EXPECT_EQ(
        rows(
            QStringLiteral("select k1, k2, SyncStatus, c01, c33, c35 from [Wide] order by k1, k2")),
        (QStringList{QStringLiteral("a|1|S|v1|v33|v35"), QStringLiteral("a|2|U|v1|changed|v35"),
                     QStringLiteral("b|1|U|one|v33|two")}));

    ExplorationNames names;
    names.table = QStringLiteral("Wide");
    names.workTable = kWork;
    names.keys = s.primaryKeyColumns();
    for (const SyncColumn& c : s.Tabella.columns) {
        names.allColumns << c.name;
        if (c.name != QLatin1String("SyncStatus"))
            names.compared << c;
    }
    const ExplorationStatements statements = sqliteExplorationDialect().statements(names);
    // 37 compared columns: two groups, one change statement and one re-appearance
    // statement each.
    ASSERT_EQ(statements.changedGroups.size(), 2);
    EXPECT_EQ(statements.reappearingGroups.size(), 2);

    // No phase may scan one table once per row of the other.
    QStringList all{statements.clearUnsent, statements.deleted};
    for (const QStringList& g : statements.changedGroups)
        all << g;
    all << statements.reappearingGroups << statements.newRows;
    ASSERT_TRUE(statements.newRowsWindow);
    all << statements.newRowsWindow(1, 50000);
    for (const QString& statement : all) {
        const QStringList plan = rows(QStringLiteral("explain query plan ") + statement);
        int scans = 0;
        for (const QString& step : plan) {
            const QString detail = step.section(QLatin1Char('|'), 3);
            if (detail.startsWith(QLatin1String("SCAN")))
                ++scans;
            EXPECT_FALSE(detail.contains(QLatin1String("AUTOMATIC"))) << statement.toStdString();
        }
        EXPECT_LE(scans, 1) << statement.toStdString() << "\n"
                            << plan.join(QLatin1Char('\n')).toStdString();
    }
}

// The rows already in the local copy leave the work table window by window of its rows:
// every window size must find each of them once, the first and last rows included, also
// when the work table's rowids are the source's keys, far apart.
TEST_F(ExplorationTest, NewRowsAreFoundWhateverTheWindowOverTheWorkTable) {
    ddl(
        QStringLiteral("create table [Righe] ([SyncStatus] text(1), [id] long, [v] text(10), "
                       "constraint [PRIMARIA] primary key ([id]))"));
    source(QStringLiteral("create table S (id long, v text(10))"));
    // Source rows 1..8 and 2000000000 (in the work table in this order); 1, 4, 5 and
    // 2000000000 are already local.
    source(
        QStringLiteral("insert into S values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), "
                       "(5, 'e'), (6, 'f'), (7, 'g'), (8, 'h'), (2000000000, 'i')"));
    for (const bool onePass : {false, true}) {
        for (const qint64 window : {1, 2, 3, 4, 8, 9, 0}) {
            SCOPED_TRACE(::testing::Message() << "window " << window << ", one pass " << onePass);
            exec(QStringLiteral("delete from [Righe]"));
            exec(QStringLiteral(
                "insert into [Righe] values ('S', 1, 'a'), ('S', 4, 'd'), ('S', 5, 'e'), "
                "('S', 2000000000, 'i')"));
            setExplorationWindowRowsForTesting(window);
            setMarksInOnePassForTesting(onePass);
            const QString error = explore(sync(QStringLiteral("Righe")));
            setExplorationWindowRowsForTesting(0);
            setMarksInOnePassForTesting(true);
            ASSERT_EQ(error, QString());
            EXPECT_EQ(
                rows(QStringLiteral("select id, SyncStatus from [Righe] order by id")),
                (QStringList{QStringLiteral("1|S"), QStringLiteral("2|A"), QStringLiteral("3|A"),
                             QStringLiteral("4|S"), QStringLiteral("5|S"), QStringLiteral("6|A"),
                             QStringLiteral("7|A"), QStringLiteral("8|A"),
                             QStringLiteral("2000000000|S")}));
            // Each new row went in once, whatever the window: the work table is left as
            // loaded.
            EXPECT_EQ(rows(QStringLiteral("select count(*), count(distinct id) from ") + kWork),
                      QStringList{QStringLiteral("9|9")});
        }
    }
}

TEST_F(ExplorationTest, SourceKeysWithNullOrDuplicatesAreLoggedAndLeftOut) {
    ddl(QStringLiteral(
        "create table [Clienti] ([SyncStatus] text(1), [code] text(10), [n] long, [v] text(10), "
        "constraint [PRIMARIA] primary key ([code], [n]))"));
    exec(QStringLiteral(
        "insert into [Clienti] values ('S', 'dup', 1, 'x'), ('S', 'it''s', 1, 'x')"));
    source(QStringLiteral("create table S (code text(10), n long, v text(10))"));
    source(
        QStringLiteral("insert into S values ('dup', 1, 'a'), ('dup', 1, 'b'), ('dup', 1, 'c'), "
                       "(NULL, 2, 'nullcode'), ('z', NULL, 'nulln'), ('it''s', 1, 'y')"));
    gblnSomeRowsSkipped = false;
    ASSERT_EQ(explore(sync(QStringLiteral("Clienti"))), QString());
    // Null keys get the export's defaults (a blank text, 0); every row of the duplicated key
    // is left out, and the local row of that key stays as it is: it is not gone from the
    // source, only not synchronisable until the source is put right.
    EXPECT_EQ(rows(QStringLiteral("select code, n, SyncStatus, v from [Clienti] order by code, n")),
              (QStringList{QStringLiteral(" |2|A|nullcode"), QStringLiteral("dup|1|S|x"),
                           QStringLiteral("it's|1|U|y"), QStringLiteral("z|0|A|nulln")}));
    EXPECT_TRUE(gblnSomeRowsSkipped);
    EXPECT_EQ(logText().count(QStringLiteral("code = dup;n = 1;")), 1) << logText().toStdString();
}

TEST_F(ExplorationTest, DuplicateNumberKeysAreLoggedAndLeftOutLikeTextOnes) {
    ddl(
        QStringLiteral("create table [Numeri] ([SyncStatus] text(1), [n] long, [v] text(10), "
                       "constraint [PRIMARIA] primary key ([n]))"));
    exec(QStringLiteral("insert into [Numeri] values ('S', 1, 'x'), ('S', 2, 'y')"));
    source(QStringLiteral("create table S (n long, v text(10))"));
    source(
        QStringLiteral("insert into S values (1, 'a'), (1, 'b'), (2, 'y'), (3, 'c'), (NULL, 'z')"));
    ASSERT_EQ(explore(sync(QStringLiteral("Numeri"))), QString());
    // The Null key became 0; key 1 stays as it was locally, neither changed nor gone.
    EXPECT_EQ(rows(QStringLiteral("select n, SyncStatus, v from [Numeri] order by n")),
              (QStringList{QStringLiteral("0|A|z"), QStringLiteral("1|S|x"),
                           QStringLiteral("2|S|y"), QStringLiteral("3|A|c")}));
    EXPECT_TRUE(gblnSomeRowsSkipped);
    EXPECT_EQ(logText().count(QStringLiteral("n = 1;")), 1) << logText().toStdString();
}

TEST_F(ExplorationTest, AFailingSourceIsAFailedRunNeverAnEmptySource) {
    ddl(
        QStringLiteral("create table [Ordini] ([SyncStatus] text(1), [id] long, [v] text(10), "
                       "constraint [PRIMARIA] primary key ([id]))"));
    exec(QStringLiteral("insert into [Ordini] values ('S', 1, 'a'), ('S', 2, 'b')"));
    source(QStringLiteral("create table S (id long)"));  // the column v is missing
    source(QStringLiteral("insert into S values (1)"));
    SyncSettings s = sync(QStringLiteral("Ordini"));
    QString error = explore(s);
    EXPECT_TRUE(error.contains(QStringLiteral("saveRecordsetSourceIntoTextFile")))
        << error.toStdString();
    s.StringaSql = QStringLiteral("select * from NoSuchTable");
    error = explore(s);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select SyncStatus from [Ordini]")),
              (QStringList{QStringLiteral("S"), QStringLiteral("S")}));

    // An empty source is a real empty source: unattended, the run refuses it and marks
    // nothing; the operator who confirms it sees every row not from the web gone.
    source(QStringLiteral("create table S2 (id long, v text(10))"));
    s.StringaSql = QStringLiteral("select * from S2");
    EXPECT_TRUE(explore(s, true).contains(QStringLiteral("non ha dato nessun record")));
    EXPECT_EQ(rows(QStringLiteral("select SyncStatus from [Ordini]")),
              (QStringList{QStringLiteral("S"), QStringLiteral("S")}));
    int asked = 0;
    SetQuestionBoxForTesting([&asked](const QString&, int) { return ++asked > 0; });
    error = explore(s);
    SetQuestionBoxForTesting({});
    ASSERT_EQ(error, QString());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows(QStringLiteral("select SyncStatus from [Ordini]")),
              (QStringList{QStringLiteral("D"), QStringLiteral("D")}));
}

// A database file keeps any text in a number column. Such a value stops the run with a line
// that names the sync, the row's key, the column and the value as the source holds it, read
// straight from the file or through the export; the local copy is left as it was.
TEST_F(ExplorationTest, AValueThatDoesNotFitItsColumnIsNamedAsTheSourceHoldsIt) {
    ddl(QStringLiteral("create table [Magazzino] ([SyncStatus] text(1), [Codice] text(10), "
                       "[Giacenza] long, [Prezzo] double, [Arrivo] datetime, constraint "
                       "[PRIMARIA] primary key ([Codice]))"));
    exec(QStringLiteral("insert into [Magazzino] values ('S', 'K01', 3, 2, null)"));
    const struct {
        const char* column;
        const char* value;  // as SQL
        const char* named;
        const char* takes;
    } cases[] = {
        {"Giacenza", "'7 pz'", "7 pz", "un numero intero"},
        {"Giacenza", "'1.234,5'", "1.234,5", "un numero intero"},
        {"Giacenza", "'1,234.5'", "1,234.5", "un numero intero"},
        {"Giacenza", "2.75", "2.75", "un numero intero"},
        {"Prezzo", "'1.234,5'", "1.234,5", "un numero"},
        {"Prezzo", "'1,234.5'", "1,234.5", "un numero"},
        {"Arrivo", "'domani'", "domani", "una data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        source(QStringLiteral("drop table if exists S"));
        source(QStringLiteral("create table S (Codice text(10), Giacenza long, Prezzo double, "
                              "Arrivo datetime)"));
        source(QStringLiteral("insert into S values ('K01', 3, 2, null)"));
        source(QStringLiteral("insert into S (Codice, %1) values ('K03', %2)")
                   .arg(QLatin1String(c.column), QLatin1String(c.value)));
        for (const bool direct : {true, false}) {
            setDirectSourceCopyForTesting(direct);
            EXPECT_EQ(explore(sync(QStringLiteral("Magazzino")), true),
                      QStringLiteral("Sync Magazzino, Codice = K03, colonna %1: il valore “%2” "
                                     "della fonte non è %3: la sync non è eseguita finché la "
                                     "fonte non lo corregge.")
                          .arg(QLatin1String(c.column), QString::fromUtf8(c.named),
                               QString::fromUtf8(c.takes)));
            setDirectSourceCopyForTesting(true);
            EXPECT_EQ(rows(QStringLiteral("select SyncStatus, Codice from [Magazzino]")),
                      QStringList{QStringLiteral("S|K01")});
        }
    }
}

// The local copy marked in one pass must end exactly as the phase statements leave it: the
// same marks, the same values (a row back with only some column groups differing takes
// only those), the new rows in the same order. A whole-number key the source gives rising
// (the work table's rowid) or falling leaves what the export file's path leaves.
TEST_F(ExplorationTest, OnePassLeavesWhatThePhaseStatementsLeave) {
    QStringList columns, sourceColumns;
    for (int i = 1; i <= 33; ++i) {
        columns << QStringLiteral("[c%1] text(10)").arg(i, 2, 10, QLatin1Char('0'));
        sourceColumns << QStringLiteral("c%1 text(10)").arg(i, 2, 10, QLatin1Char('0'));
    }
    // Each row: key, local state (nullptr: no local row), the first and last text of the
    // local row, the price, and the same of the source row (nullptr: not in the source).
    struct Row {
        const char* key;
        const char* state;
        const char* first;
        const char* last;
        const char* price;
        const char* sourceFirst;
        const char* sourceLast;
        const char* sourcePrice;
    };
    const Row table[] = {
        {"a", "S", "x", "y", "1", "x", "y", "1.0"},            // the same number in another form
        {"b", "S", "x", "y", "1", "x", "Y", "1"},              // last group, letter case only
        {"c", "D", "x", "y", "1", "X", "z", "1"},              // back: first group case, last other
        {"d", "R", "x", "y", "1", "X", "Y", "1"},              // back with letter case only
        {"e", "U", "x", "y", "1", "n", "y", "1"},              // unsent, found again
        {"f", "A", "x", "y", "1", nullptr, nullptr, nullptr},  // unsent and gone
        {"g", "W", "x", "y", "1", "w", "y", "1"},
        {"h", "W", "x", "y", "1", nullptr, nullptr, nullptr},
        {"i", nullptr, nullptr, nullptr, nullptr, "new", "y", "2"},
        {"j", "", "x", "y", "1", nullptr, nullptr, nullptr},
        {"k", "s", "x", "y", "1", nullptr, nullptr, nullptr},
        {"l", "NULL", "x", "y", "1", nullptr, nullptr, nullptr},
        {"m", "S", "x", nullptr, "1", "x", "y", nullptr},  // Null on both sides of a change
        {"n", "D", "x", nullptr, "1", "x", "y", "1"},      // back: a Null is no difference
        {"o", nullptr, nullptr, nullptr, nullptr, "new2", "y", "3"},
        {"p", "A", "x", "y", "1", "x", "y", "1"},
    };
    // The key: texts, or whole numbers far apart that the source gives rising or falling.
    struct Keying {
        const char* type;
        bool number;
        bool falling;
    };
    const Keying keyings[] = {
        {"text(10)", false, false}, {"long", true, false}, {"long", true, true}};
    auto literal = [](const char* v) {
        return v && qstrcmp(v, "NULL") != 0 ? QStringLiteral("'%1'").arg(QString::fromUtf8(v))
                                            : QStringLiteral("NULL");
    };
    auto values = [&](const QString& key, const char* first, const char* last, const char* price) {
        QStringList v{key, literal(price), literal(first)};
        for (int i = 2; i <= 32; ++i) {
            v << QStringLiteral("'v%1'").arg(i);
        }
        return (v << literal(last)).join(QStringLiteral(", "));
    };
    const std::pair<int, bool> settings[] = {{0, false}, {1, false}, {0, true}};
    for (const Keying& keying : keyings) {
        auto key = [&](const Row& r) {
            return keying.number ? QString::number((r.key[0] - 'a' + 1) * qint64(1000000007))
                                 : literal(r.key);
        };
        for (const auto& [priority, writesBack] : settings) {
            // One pass, the phase statements, and the phase statements after the export file.
            QStringList outcome[3];
            for (int way = 0; way < 3; ++way) {
                SCOPED_TRACE(::testing::Message()
                             << "key " << keying.type << (keying.falling ? " falling" : "")
                             << ", priority " << priority << ", write-back " << writesBack
                             << ", way " << way);
                exec(QStringLiteral("drop table if exists [Gruppi]"));
                ddl(QStringLiteral("create table [Gruppi] ([SyncStatus] text(1), [k] %1, "
                                   "[price] double, %2, constraint [PRIMARIA] primary key ([k]))")
                        .arg(QLatin1String(keying.type), columns.join(QStringLiteral(", "))));
                source(QStringLiteral("drop table if exists S"));
                source(
                    QStringLiteral("create table S (k %1, price double, %2)")
                        .arg(QLatin1String(keying.type), sourceColumns.join(QStringLiteral(", "))));
                for (const Row& r : table) {
                    if (r.state) {
                        exec(QStringLiteral("insert into [Gruppi] values (%1, %2)")
                                 .arg(literal(r.state), values(key(r), r.first, r.last, r.price)));
                    }
                }
                for (qsizetype i = 0; i < qsizetype(std::size(table)); ++i) {
                    const Row& r = table[keying.falling ? std::size(table) - 1 - i : i];
                    if (r.sourceFirst) {
                        source(
                            QStringLiteral("insert into S values (%1)")
                                .arg(values(key(r), r.sourceFirst, r.sourceLast, r.sourcePrice)));
                    }
                }
                SyncSettings s = sync(QStringLiteral("Gruppi"), priority);
                s.writesBack = writesBack;
                setMarksInOnePassForTesting(way == 0);
                setDirectSourceCopyForTesting(way != 2);
                const QString error = explore(s);
                setMarksInOnePassForTesting(true);
                setDirectSourceCopyForTesting(true);
                ASSERT_EQ(error, QString());
                outcome[way] = rows(QStringLiteral(
                    "select rowid, SyncStatus, k, typeof(price), price, c01, c33 from [Gruppi] "
                    "order by rowid"));
            }
            EXPECT_EQ(outcome[0], outcome[1]);
            EXPECT_EQ(outcome[0], outcome[2]);
            EXPECT_EQ(outcome[0].size(), 15);
        }
    }
}

// A run drops the last run's work table on the way in and reads it with settings of its
// own, and hands the connection back with the settings it found, whatever they were.
TEST_F(ExplorationTest, ARunReplacesTheLastWorkTableAndLeavesTheConnectionsSettings) {
    ddl(
        QStringLiteral("create table [Righe] ([SyncStatus] text(1), [id] long, [v] text(10), "
                       "constraint [PRIMARIA] primary key ([id]))"));
    source(QStringLiteral("create table S (id long, v text(10))"));
    // The setting as given, and as the connection reads it back.
    const std::pair<QString, QString> settings[] = {{QStringLiteral("0"), QStringLiteral("0")},
                                                    {QStringLiteral("1"), QStringLiteral("1")},
                                                    {QStringLiteral("fast"), QStringLiteral("2")}};
    const QString cacheSizes[] = {QStringLiteral("-2000"), QStringLiteral("500"),
                                  QStringLiteral("-65536")};
    int round = 0;
    for (const auto& [secureDelete, readBack] : settings) {
        SCOPED_TRACE(secureDelete.toStdString());
        const QString cacheSize = cacheSizes[round++];
        exec(QStringLiteral("pragma temp.cache_size = ") + cacheSize);
        exec(QStringLiteral("delete from [Righe]"));
        source(QStringLiteral("delete from S"));
        source(QStringLiteral("insert into S values (1, 'a'), (2, 'b'), (3, 'c')"));
        exec(QStringLiteral("pragma temp.secure_delete = ") + secureDelete);
        ASSERT_EQ(explore(sync(QStringLiteral("Righe"))), QString());
        exec(QStringLiteral("update [Righe] set SyncStatus = 'S'"));
        source(QStringLiteral("delete from S where id = 1"));
        source(QStringLiteral("update S set v = 'B' where id = 2"));
        source(QStringLiteral("insert into S values (4, 'd')"));
        ASSERT_EQ(explore(sync(QStringLiteral("Righe"))), QString());
        EXPECT_EQ(
            rows(QStringLiteral("select id, v from ") + kWork + QStringLiteral(" order by id")),
            (QStringList{QStringLiteral("2|B"), QStringLiteral("3|c"), QStringLiteral("4|d")}));
        EXPECT_EQ(rows(QStringLiteral("select id, SyncStatus, v from [Righe] order by id")),
                  (QStringList{QStringLiteral("1|D|a"), QStringLiteral("2|U|B"),
                               QStringLiteral("3|S|c"), QStringLiteral("4|A|d")}));
        EXPECT_EQ(rows(QStringLiteral("pragma temp.secure_delete")), QStringList{readBack});
        EXPECT_EQ(rows(QStringLiteral("pragma temp.cache_size")), QStringList{cacheSize});
    }
}
