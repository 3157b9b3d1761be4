#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlQuery>
#include <functional>
#include <utility>

#include "corvane/shared/globals.h"
#include "tests/odbc/odbc_sync_test.h"

// Another program reloads the source table while a job runs: it empties the table and fills
// it again. A run that reads the table half-filled, or that finds it emptied between its read
// and its write-back, takes no row the reload has not put back yet for deleted: the web keeps
// its rows and the edit waiting there reaches the source once the reload is done, over a
// database file and a MariaDB server, at either priority.
namespace {

struct ShortSource {
    const char* name;
    const OdbcSource* odbc;  // none for a database file read directly
};

struct ShortSourceCase {
    ShortSource source;
    int priority;
};

void PrintTo(const ShortSourceCase& c, std::ostream* os) {
    *os << c.source.name << '/' << c.priority;
}

constexpr int kRows = 40;

QString code(int i) {
    return QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
}

// The run's log, with a hook for the moment a line holding `at` is written.
class HookedLogUi : public RecordingUi {
  public:
    void appendLogText(const QString& text) override { seen(text, false); }
    void prependLogText(const QString& text) override { seen(text, true); }

    QString at;
    std::function<void()> hook;

  private:
    void seen(const QString& text, bool first) {
        first ? log.prepend(text) : log.append(text);
        if (hook && text.contains(at)) {
            std::exchange(hook, {})();
        }
    }
};

class ShortSourceRuns : public OdbcSyncTest, public ::testing::WithParamInterface<ShortSourceCase> {
  protected:
    void SetUp() override {
        setUpSiteAndWriteBack(QStringLiteral("short_source_") + runTag());
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const OdbcSource* odbc = GetParam().source.odbc;
        ASSERT_NO_FATAL_FAILURE(openSourceOfKind(odbc, QStringLiteral("short_source")));
        sourceExec(
            QStringLiteral("CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY "
                           "KEY, nome varchar(50))"));
        ASSERT_NO_FATAL_FAILURE(reload(1, kRows));
        ASSERT_NO_FATAL_FAILURE(addArticoliSyncOfKind(odbc));
        ASSERT_TRUE(run(priority())) << ui_.log.toStdString();
        initial_ = webRows();
        ASSERT_EQ(initial_.size(), kRows);
    }
    void TearDown() override {
        gblnAllowDeletions = false;
        OdbcSyncTest::TearDown();
    }

    int priority() const { return GetParam().priority; }

    // The reload's inserts of the rows `first` to `last`, as it writes them.
    void reload(int first, int last) {
        for (int i = first; i <= last; ++i) {
            sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('%1', 'riga %2')")
                           .arg(code(i))
                           .arg(i));
        }
    }

    // "codice=nome" of every source row, by key.
    QMap<QString, QString> sourceRows() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT codice, nome FROM articoli")));
        QMap<QString, QString> rows;
        while (q.next()) {
            rows.insert(q.value(0).toString(), q.value(1).toString());
        }
        return rows;
    }
    // The same of the web table, "mark|nome".
    QMap<QString, QString> webRows() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT codice, SyncStatus, nome FROM Articoli")));
        QMap<QString, QString> rows;
        while (q.next()) {
            rows.insert(q.value(0).toString(),
                        q.value(1).toString() + u'|' + q.value(2).toString());
        }
        return rows;
    }

    // Every row on both sides as the reload wrote it, but those of `names` ("web" for the
    // web's edit, …), every mark settled.
    void expectInStep(const QMap<QString, QString>& names, const std::string& at) {
        QMap<QString, QString> source, web;
        for (int i = 1; i <= kRows; ++i) {
            const QString name = names.value(code(i), QStringLiteral("riga %1").arg(i));
            source.insert(code(i), name);
            web.insert(code(i), QStringLiteral("S|") + name);
        }
        EXPECT_EQ(sourceRows(), source) << at;
        EXPECT_EQ(webRows(), web) << at;
    }

    void editOnTheWeb(const QString& key) {
        web(QStringLiteral("UPDATE Articoli SET nome = 'web', SyncStatus = 'V' WHERE codice = "
                           "'%1'")
                .arg(key));
    }

    QMap<QString, QString> initial_;
};

// The job reads 12 of the 40 rows, then none: it stops, deletes nothing on the web, counts
// and names what would go and says how each way through goes. Once the reload is done the
// next job goes through and the web's edit reaches the source. Half the rows gone is taken
// for deletions.
TEST_P(ShortSourceRuns, AJobThatReadsFewerThanHalfTheRowsStopsAndTheWebKeepsItsRowsAndEdit) {
    editOnTheWeb(code(30));
    QMap<QString, QString> web = initial_;
    web[code(30)] = QStringLiteral("V|web");
    gblnSilentMode = true;
    const struct {
        int read;
        const char* said;
    } shortReads[] = {
        {12,
         "La fonte dati Negozio ha dato solo 12 record per la sincronizzazione Articoli, che ne "
         "registra 40: 28 record andrebbero eliminati anche sul WEB (A13, A14, A15, A16, A17, "
         "…), ma nulla è stato eliminato sul WEB e le modifiche del WEB in attesa restano: quando "
         "la fonte avrà di nuovo i suoi record, il prossimo lavoro procede. Se i record sono "
         "stati eliminati di proposito, avviare il lavoro una volta con --allow-deletions "
         "(corvane --allow-deletions /Articoli/s), oppure la sincronizzazione dalla finestra, "
         "rispondendo Sì: quei record saranno eliminati anche sul WEB."},
        {19, "ha dato solo 19 record per la sincronizzazione Articoli, che ne registra 40: 21 "
             "record andrebbero eliminati anche sul WEB (A20, A21, A22, A23, A24, …), ma nulla"},
    };
    for (const auto& shortRead : shortReads) {
        SCOPED_TRACE(shortRead.read);
        sourceExec(QStringLiteral("DELETE FROM articoli"));
        reload(1, shortRead.read);
        ui_.log.clear();
        EXPECT_FALSE(run(priority()));
        EXPECT_TRUE(ui_.log.contains(QString::fromUtf8(shortRead.said))) << ui_.log.toStdString();
        EXPECT_EQ(webRows(), web) << "every row and the waiting edit";
    }
    reload(20, kRows);
    ASSERT_TRUE(run(priority())) << ui_.log.toStdString();
    expectInStep({{code(30), QStringLiteral("web")}}, "after the reload");

    // Half the rows deleted on purpose: they go on the web too.
    sourceExec(QStringLiteral("DELETE FROM articoli WHERE codice > 'A20'"));
    ASSERT_TRUE(run(priority())) << ui_.log.toStdString();
    EXPECT_EQ(webRows().size(), kRows / 2);
}

// A half-filled read that also holds rows the load leaves out for their keys (two keys the
// web's code page makes alike) is still a short read: the job stops and the web keeps its
// rows. The rows left out count as given, so a source whose every row is left out is not.
TEST_P(ShortSourceRuns, AShortReadWithRowsLeftOutForTheirKeysStillStops) {
    if (GetParam().source.odbc != nullptr) {
        GTEST_SKIP() << "keys that only the web's code page makes alike: the file source holds them";
    }
    sourceExec(QStringLiteral("DELETE FROM articoli"));
    reload(1, 12);
    sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('\u03A9\u03A9', 'omega')"));
    sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('\u6F22\u5B57', 'kanji')"));
    gblnSilentMode = true;
    ui_.log.clear();
    EXPECT_FALSE(run(priority())) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("record andrebbero eliminati anche sul WEB")))
        << ui_.log.toStdString();
    EXPECT_EQ(webRows(), initial_) << "every web row stays";
}

// The reload empties the table between the run's read and its write-back: the web's edit of
// a row gone meanwhile is neither discarded (the source's priority) nor written back as a new
// row in the reload's way (the web's): it waits, named. The next run finds the reloaded row as
// the run read it, and the edit reaches it; a row the reload brought with new values meets the
// web's edit by the priority.
TEST_P(ShortSourceRuns, AnEditOfARowTheReloadTookAwayAfterTheReadWaitsForTheReloadedRow) {
    editOnTheWeb(code(5));
    editOnTheWeb(code(6));
    HookedLogUi log;
    const ScopedShellUi hooked(log);
    log.at = QStringLiteral("sincronizzazione indietro sul server");
    log.hook = [this] { sourceExec(QStringLiteral("DELETE FROM articoli")); };
    EXPECT_TRUE(run(priority())) << log.log.toStdString();
    ASSERT_FALSE(log.hook) << "the run never came to its write-back:\n" << log.log.toStdString()
                           << ui_.log.toStdString();
    EXPECT_FALSE(log.log.contains(QStringLiteral("modifiche scartate"))) << log.log.toStdString();
    static const QRegularExpression named(QStringLiteral(
        "tornano alla prossima esecuzione:\\r\\n\\s*codice = A05;\\r\\n\\s*codice = A06;"));
    EXPECT_TRUE(log.log.contains(named)) << log.log.toStdString();
    QMap<QString, QString> web = initial_;
    web[code(5)] = QStringLiteral("V|web");
    web[code(6)] = QStringLiteral("V|web");
    EXPECT_EQ(webRows(), web) << log.log.toStdString();

    // The reload writes its rows, the edited ones among them, one with a new name.
    ASSERT_NO_FATAL_FAILURE(reload(1, 5));
    sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('A06', 'ricaricata')"));
    ASSERT_NO_FATAL_FAILURE(reload(7, kRows));
    log.log.clear();
    ASSERT_TRUE(run(priority())) << log.log.toStdString();
    expectInStep({{code(5), QStringLiteral("web")},
                  {code(6), priority() == 0 ? QStringLiteral("ricaricata") : QStringLiteral("web")}},
                 log.log.toStdString());
}

// An offer sync whose filter leaves no row on purpose, the job carrying --allow-deletions:
// the run goes through, the web's rows go, and the log counts and names them.
TEST_P(ShortSourceRuns, AnIntendedEmptySourceGoesThroughOnceWithTheOption) {
    sourceExec(QStringLiteral("DELETE FROM articoli"));
    gblnSilentMode = true;
    gblnAllowDeletions = true;
    ui_.log.clear();
    ASSERT_TRUE(run(priority())) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(
        QStringLiteral("La fonte dati Negozio non ha dato nessun record per la sincronizzazione "
                       "Articoli, che ne registra 40: 40 record sono eliminati anche sul WEB, "
                       "come chiede --allow-deletions (A01, A02, A03, A04, A05, …).")))
        << ui_.log.toStdString();
    EXPECT_TRUE(webRows().isEmpty());
}

const ShortSourceCase kShortSourceCases[] = {
    {{"File", nullptr}, 0},
    {{"File", nullptr}, 1},
    {{"MariaDb", &namedOdbcSource("MariaDb")}, 0},
    {{"MariaDb", &namedOdbcSource("MariaDb")}, 1},
};

INSTANTIATE_TEST_SUITE_P(Sources, ShortSourceRuns, ::testing::ValuesIn(kShortSourceCases),
                         [](const auto& info) {
                             return std::string(info.param.source.name) +
                                    (info.param.priority == 0 ? "_SourceWins" : "_WebWins");
                         });

}  // namespace
