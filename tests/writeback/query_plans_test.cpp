#include <sqlite3.h>

#include <QMap>
#include <QSet>

#include "corvane/writeback/writeback_component.h"
#include "platform/jet/sqlite_handle.h"
#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

// One line of SQLite's query plan.
struct PlanStep {
    int id = 0;
    int parent = 0;
    QString detail;
};

// Records, while it lives, the query plan of every statement run on the store connection
// and on every SQLite connection opened meanwhile (the source's, for the write-back). A
// plan is taken when its statement starts, so the work tables a run creates and drops are
// there to be planned against.
class PlanRecorder {
  public:
    explicit PlanRecorder(const QSqlDatabase& store) : store_(platform::jet::sqliteHandle(store)) {
        active_ = this;
        if (store_ != nullptr) {
            sqlite3_trace_v2(store_, SQLITE_TRACE_STMT, &PlanRecorder::onStatement, nullptr);
        }
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&PlanRecorder::onOpen));
    }
    ~PlanRecorder() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&PlanRecorder::onOpen));
        if (store_ != nullptr) {
            sqlite3_trace_v2(store_, 0, nullptr, nullptr);
        }
        // A connection opened meanwhile and still open keeps a callback that does nothing.
        active_ = nullptr;
    }
    PlanRecorder(const PlanRecorder&) = delete;
    PlanRecorder& operator=(const PlanRecorder&) = delete;

    bool attached() const { return store_ != nullptr; }
    // Statement text -> its plan, in the order the statements first ran.
    const QList<std::pair<QString, QList<PlanStep>>>& plans() const { return plans_; }

  private:
    static int onOpen(sqlite3* db, const char**, const void*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &PlanRecorder::onStatement, nullptr);
        return SQLITE_OK;
    }

    static int onStatement(unsigned, void*, void* statement, void*) {
        PlanRecorder* self = active_;
        auto* stmt = static_cast<sqlite3_stmt*>(statement);
        const char* sql = sqlite3_sql(stmt);
        // Trigger programs report their own lines, starting "--"; the plans are ours.
        if (self == nullptr || self->planning_ || sql == nullptr ||
            QByteArray(sql).startsWith("--")) {
            return 0;
        }
        const QString text = QString::fromUtf8(sql).trimmed();
        if (self->seen_.contains(text)) {
            return 0;
        }
        self->seen_.insert(text);
        self->planning_ = true;
        self->plans_.append({text, plan(sqlite3_db_handle(stmt), text)});
        self->planning_ = false;
        return 0;
    }

    static QList<PlanStep> plan(sqlite3* db, const QString& text) {
        QList<PlanStep> steps;
        sqlite3_stmt* explain = nullptr;
        const QByteArray sql = QByteArrayLiteral("EXPLAIN QUERY PLAN ") + text.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &explain, nullptr) != SQLITE_OK) {
            sqlite3_finalize(explain);
            return steps;
        }
        while (sqlite3_step(explain) == SQLITE_ROW) {
            steps.append({sqlite3_column_int(explain, 0), sqlite3_column_int(explain, 1),
                          QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(explain, 3)))});
        }
        sqlite3_finalize(explain);
        return steps;
    }

    static inline PlanRecorder* active_ = nullptr;
    sqlite3* store_ = nullptr;
    bool planning_ = false;
    QSet<QString> seen_;
    QList<std::pair<QString, QList<PlanStep>>> plans_;
};

bool isLoop(const PlanStep& step) {
    return step.detail.startsWith(QLatin1String("SCAN ")) ||
           step.detail.startsWith(QLatin1String("SEARCH "));
}

// A loop run once per row of another loop must find its rows by the key (or by rowid, or
// by an index SQLite builds for the statement); anything else reads the whole table, or
// a whole side of it, once per row, and the run's cost grows with the rows squared.
bool findsByKey(const PlanStep& step, const QString& keyColumn) {
    if (!step.detail.startsWith(QLatin1String("SEARCH "))) {
        return false;
    }
    const QString constraint = step.detail.section(QLatin1Char('('), 1);
    return constraint.contains(keyColumn + QLatin1Char('=')) ||
           constraint.contains(keyColumn + QLatin1Char('>')) ||
           constraint.contains(QLatin1String("rowid=")) ||
           step.detail.contains(QLatin1String("AUTOMATIC"));
}

// The lines of `steps` that are loops inside a loop and do not find their rows by the key.
QStringList rowByRowScans(const QList<PlanStep>& steps, const QString& keyColumn) {
    QMap<int, const PlanStep*> byId;
    for (const PlanStep& step : steps) {
        byId.insert(step.id, &step);
    }
    auto insideCorrelated = [&](const PlanStep& step) {
        for (int parent = step.parent; byId.contains(parent); parent = byId[parent]->parent) {
            if (byId[parent]->detail.startsWith(QLatin1String("CORRELATED"))) {
                return true;
            }
        }
        return false;
    };
    QStringList bad;
    QSet<int> parentsWithALoop;
    for (const PlanStep& step : steps) {
        if (!isLoop(step) || step.detail.startsWith(QLatin1String("SCAN CONSTANT ROW"))) {
            continue;
        }
        const bool inner = parentsWithALoop.contains(step.parent) || insideCorrelated(step);
        parentsWithALoop.insert(step.parent);
        if (inner && !findsByKey(step, keyColumn)) {
            bad.append(step.detail);
        }
    }
    return bad;
}

// The rule itself, on plans of known shape.
TEST(QueryPlanRule, OnlyLoopsInsideLoopsThatMissTheKeyAreReported) {
    struct Case {
        const char* name;
        QList<PlanStep> plan;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"a single scan", {{2, 0, "SCAN T"}}, {}},
        {"a search by key inside a scan",
         {{3, 0, "SEARCH S USING INDEX s_key (SyncDove=?)"},
          {5, 0, "SEARCH T USING COVERING INDEX t_key (Codice>? AND Codice<?)"}},
         {}},
        {"a scan inside a search",
         {{3, 0, "SEARCH S USING INDEX s_key (SyncDove=?)"},
          {5, 0, "SCAN T USING COVERING INDEX t_key"}},
         {"SCAN T USING COVERING INDEX t_key"}},
        {"a correlated subquery searching by another column",
         {{2, 0, "SCAN T"},
          {4, 0, "CORRELATED SCALAR SUBQUERY 1"},
          {7, 4, "SEARCH S USING INDEX s_key (SyncDove=?)"}},
         {"SEARCH S USING INDEX s_key (SyncDove=?)"}},
        {"a list built once", {{2, 0, "SCAN T"}, {4, 0, "LIST SUBQUERY 1"}, {7, 4, "SCAN W"}}, {}},
        {"a correlated subquery by key",
         {{2, 0, "SCAN T"},
          {4, 0, "CORRELATED SCALAR SUBQUERY 1"},
          {7, 4, "SEARCH W USING COVERING INDEX w_key (Codice=?)"}},
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowByRowScans(c.plan, QStringLiteral("Codice")), c.expected) << c.name;
    }
}

class QueryPlans : public EndToEndTest {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2e_plans"), QStringLiteral("v5"));
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
    }
    void TearDown() override {
        InstallSyncWriteBack(previousWriteBack_);
        EndToEndTest::TearDown();
    }

    // A two-way run with write-back, each side having changed, added and deleted rows, one
    // key changed on both sides, one local key with trailing blanks, one row the source
    // replaced by a new one of another letter case whose spelling the web application gave
    // its edit of the old one, one new code both sides added in two letter cases and one key
    // the source added in a second spelling whose first the web deleted: every statement it
    // runs on the store and on the source finds the rows of an inner loop by the key.
    // `keyDeclaration` follows the type of the source's key column; `priority` is the run's.
    void expectEveryStatementToFindRowsByTheKey(const QString& keyDeclaration, int priority = 0);

    SourceWriteBack writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
};

TEST_F(QueryPlans, EveryStatementOfATwoWayRunFindsRowsByTheKey) {
    expectEveryStatementToFindRowsByTheKey({});
}

// The statements that reach only a key's own spelling (compared byte for byte) still find
// the source's rows through the index of its key, made in a collation that ignores letter
// case.
TEST_F(QueryPlans, EveryStatementFindsRowsByAKeyThatIgnoresLetterCase) {
    expectEveryStatementToFindRowsByTheKey(QStringLiteral(" COLLATE NOCASE PRIMARY KEY"));
}

// At the web's priority the web's new row of a code takes the place of the source's one of
// another letter case: the source's row is deleted before the web's is written.
TEST_F(QueryPlans, EveryStatementAtTheWebsPriorityFindsRowsByAKeyThatIgnoresLetterCase) {
    expectEveryStatementToFindRowsByTheKey(QStringLiteral(" COLLATE NOCASE PRIMARY KEY"), 1);
}

void QueryPlans::expectEveryStatementToFindRowsByTheKey(const QString& keyDeclaration,
                                                        int priority) {
    makeSource(40, keyDeclaration);
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome) VALUES ('Perché', 'vecchio')"));
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    sourceExec(
        QStringLiteral("UPDATE Articoli SET Nome = 'locale' WHERE Codice IN ('K0002', "
                       "'K0003')"));
    sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'K0006'"));
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome) VALUES ('N0001 ', 'nuovo')"));
    sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'K0007'"));
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome) VALUES ('k0007', 'altro')"));
    web(
        QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Codice = 'k0007', Nome = 'web' "
                       "WHERE Codice = 'K0007'"));
    web(
        QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Nome = 'web' WHERE Codice IN "
                       "('K0003', 'K0004')"));
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0005'"));
    web(
        QStringLiteral("INSERT INTO Articoli (SyncStatus, Codice, Nome) VALUES ('B', 'W0001', "
                       "'dal web')"));
    // A second spelling of a key the web takes for one, whose first spelling the web deletes.
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome) VALUES ('Perche', 'nuovo')"));
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'Perché'"));
    sourceExec(QStringLiteral("INSERT INTO Articoli (Codice, Nome) VALUES ('n0002', 'fonte')"));
    web(
        QStringLiteral("INSERT INTO Articoli (SyncStatus, Codice, Nome) VALUES ('B', 'N0002', "
                       "'web')"));
    sync().setPriorità(priority);
    ASSERT_TRUE(sync().Salva());

    PlanRecorder recorder(gcnnLocale->Database());
    ASSERT_TRUE(recorder.attached());
    ASSERT_TRUE(run(priority)) << ui_.log.toStdString();

    QStringList texts;
    QStringList failures;
    for (const auto& [statement, plan] : recorder.plans()) {
        texts.append(statement);
        QStringList bad = rowByRowScans(plan, QStringLiteral("Codice"));
        if (keyDeclaration.contains(QLatin1String("PRIMARY KEY")) &&
            statement.contains(QLatin1String("COLLATE BINARY"))) {
            for (const PlanStep& step : plan) {
                if (step.detail.startsWith(QLatin1String("SCAN Articoli"))) {
                    bad.append(step.detail);
                }
            }
        }
        if (!bad.isEmpty()) {
            failures.append(statement + QStringLiteral("\n    ") +
                            bad.join(QStringLiteral("\n    ")));
        }
    }
    // The recorder saw the run's own work: the web's changes into the local copy, and the
    // write-back's statements on the source.
    EXPECT_TRUE(texts.filter(QStringLiteral("SET SyncStatus = 'W'")).size() > 0)
        << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("UPDATE [Articoli] SET ")).size() > 0)
        << texts.join(u'\n').toStdString();
    // ... and the web's edit of the replaced row set aside by the kept deletion.
    EXPECT_TRUE(texts.filter(QStringLiteral("_RESPELT")).size() > 0)
        << texts.join(u'\n').toStdString();
    // ... and the new code of both sides settled by the priority.
    EXPECT_TRUE(texts.filter(QStringLiteral("_TWINS")).size() > 0)
        << texts.join(u'\n').toStdString();
    // ... and the other spelling of the key whose first one the web deleted sent in its place.
    EXPECT_TRUE(texts.filter(QStringLiteral("_FREED")).size() > 0)
        << texts.join(u'\n').toStdString();
    EXPECT_EQ(failures, QStringList()) << failures.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 42}}));
}

}  // namespace
