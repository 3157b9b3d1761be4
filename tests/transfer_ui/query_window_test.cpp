/*
 * Drives the query window through its own widgets, found by object name, and checks what it shows
 * and what it leaves in the database. The fixture builds one SQLite source with a known table, and
 * run() enters a statement and presses the execute button. Outcomes are read from the grid, from
 * `ui.messages` and `questions`, and from a row count over the test's own connection. A reply to
 * an expected question must be in `answers` before run().
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer_ui/query_rules.h"
#include "corvane/transfer_ui/query_window.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/screens.h"

namespace {

// The verbs count as whole words in either case, after leading blanks or in a later statement, and
// before a newline or tab. So `deleted`, `updated` and `inserts` must not turn a select into a
// command.
TEST(QueryRules, TheWordsOfAChangeMakeACommand) {
    const struct {
        const char* sql;
        bool changes;
    } cases[] = {
        {"select * from t", false},
        {"delete from t where id < 4", true},
        {"  UPDATE t set a = 1", true},
        {"select 1;\ninsert into t values (1)", true},
        {"select deleted, updated from t", false},
        {"select * from inserts", false},
        {"delete\nfrom t", true},
        {"update\tt set a = 1", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangesRows(QString::fromLatin1(c.sql)), c.changes) << c.sql;
    }
}

// A configuration with the SQLite data source "Negozio" (group "Vendite") whose table t has
// the ids 1 to 5, the third without a name.
class QueryWindowTest : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
        source = open(scratchPath(QStringLiteral("Negozio.db")));
        exec(*source, QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, nome text(20))"));
        exec(*source, QStringLiteral("INSERT INTO t VALUES (1, 'uno'), (2, 'due'), (3, NULL), "
                                     "(4, 'quattro'), (5, 'cinque')"));
    }
    void TearDown() override {
        source.reset();
        EditorsTest::TearDown();
    }

    qint64 rowsOfT() {
        platform::ado::Recordset rs;
        EXPECT_TRUE(rs.Open(QStringLiteral("SELECT count(*) FROM t"), *source));
        return rs.Value(0).toLongLong();
    }

    // Reads top to bottom as displayed, so it also reveals a sort. Each cell must hold an item,
    // even an empty one for Null, since item() returns null for an unset cell.
    static QStringList gridColumn(const QTableWidget& grid, int column) {
        QStringList values;
        for (int row = 0; row < grid.rowCount(); ++row) {
            values.append(grid.item(row, column)->text());
        }
        return values;
    }

    static void clickHeading(QTableWidget& grid, int column) {
        QHeaderView* heading = grid.horizontalHeader();
        // Aims at the middle of the section, since a press near its edge could start a resize.
        const QPoint at(heading->sectionViewportPosition(column) + heading->sectionSize(column) / 2,
                        heading->height() / 2);
        // A click needs both events. The second button argument is what is still held down: the
        // left button at the press, none at the release.
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, heading->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(heading->viewport(), &event);
        }
    }

    void run(QueryWindow& window, const QString& sql) {
        window.findChild<QTextEdit*>(QStringLiteral("rtbSQL"))->setPlainText(sql);
        // click() calls directly connected slots before it returns, so the caller can check the
        // outcome at once; on a disabled button it does nothing.
        window.findChild<QPushButton*>(QStringLiteral("cmdExecute"))->click();
    }

    std::unique_ptr<platform::ado::Connection> source;
};

TEST_F(QueryWindowTest, ASelectFillsTheGridAndNullIsAnEmptyCell) {
    QueryWindow window;
    window.show();
    auto* sources = window.findChild<QComboBox*>(QStringLiteral("cboConns"));
    ASSERT_EQ(sources->count(), 1);
    EXPECT_EQ(sources->currentText(), QStringLiteral("Negozio"));

    run(window, QStringLiteral("select id, nome from t order by id"));
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("MyGrid"));
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("nome"));
    EXPECT_EQ(gridColumn(*grid, 1), (QStringList{QStringLiteral("uno"),
                                                 QStringLiteral("due"),
                                                 {},
                                                 QStringLiteral("quattro"),
                                                 QStringLiteral("cinque")}));

    // A click on a heading sorts by that column; a second click turns the order round.
    clickHeading(*grid, 1);
    // By nome as text: empty (3), cinque (5), due (2), quattro (4), uno (1).
    EXPECT_EQ(gridColumn(*grid, 0),
              (QStringList{QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("2"),
                           QStringLiteral("4"), QStringLiteral("1")}));
    clickHeading(*grid, 1);
    EXPECT_EQ(gridColumn(*grid, 0).first(), QStringLiteral("1"));

    // A second query replaces the columns of the first.
    run(window, QStringLiteral("select count(*) as n from t"));
    ASSERT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(gridColumn(*grid, 0), QStringList{QStringLiteral("5")});
}

TEST_F(QueryWindowTest, AChangeIsKeptOnlyAfterYesToItsCount) {
    QueryWindow window;
    window.show();
    const QString deletion = QStringLiteral("delete from t where id < 4");

    answers = {false};
    run(window, deletion);
    // Ids 1, 2 and 3 are below 4, hence 3 records.
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("This statement will affect 3 record(s)! Continue?")});
    EXPECT_EQ(rowsOfT(), 5);

    answers = {true};
    run(window, deletion);
    // The refused run removed nothing, so the same statement finds three rows again: 5 - 3 leaves
    // 2.
    EXPECT_EQ(rowsOfT(), 2);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
}

TEST_F(QueryWindowTest, ABadStatementShowsTheSourcesErrorAndChangesNothing) {
    QueryWindow window;
    window.show();
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("MyGrid"));
    // Fills the grid first, so that the checks below can tell that a failed statement leaves the
    // earlier result in place.
    run(window, QStringLiteral("select id from t"));
    ASSERT_EQ(grid->rowCount(), 5);

    // A failing select and a failing change are reported under different headings, so the prefix
    // shows which path the statement took.
    const struct {
        const char* sql;
        const char* box;
    } cases[] = {
        {"select * from nosuchtable", "frmQuery - Execute error:\r\n"},
        {"delete from nosuchtable", "AcceptModifications:\r\n"},
        {"update t set nosuchcolumn = 1", "AcceptModifications:\r\n"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        run(window, QString::fromLatin1(c.sql));
        ASSERT_EQ(ui.messages.size(), 1) << c.sql;
        EXPECT_TRUE(ui.messages[0].startsWith(QString::fromLatin1(c.box)))
            << ui.messages[0].toStdString();
        // `nosuch` is common to the missing table and the missing column, so finding it shows that
        // the name at fault reaches the user.
        EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("nosuch")))
            << ui.messages[0].toStdString();
        EXPECT_EQ(grid->rowCount(), 5) << c.sql;
    }
    // A change that fails has no count to confirm, so no question may appear.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(rowsOfT(), 5);
}

TEST_F(QueryWindowTest, TheRequestedSourceAndTextAreShownAtTheFirstShowing) {
    makeGroupWithSource(QStringLiteral("Acquisti"), QStringLiteral("Fornitori"));
    // A placeholder source has no database to query.
    gobjGruppi->Item(QStringLiteral("Vendite"))
        .FontiDati()
        .Crea(QStringLiteral("Segnaposto"), QStringLiteral("Vendite"), QStringLiteral(" Generic "),
              {}, {}, true, QStringLiteral("["), QStringLiteral("]"), QStringLiteral("#"),
              QStringLiteral("'"), {}, false);
    // A fresh Gruppi replaces the object the sources were added through, so the window's list
    // cannot rest on what that object held in memory.
    gobjGruppi = std::make_unique<Gruppi>();
    QueryWindow window;
    window.setInitFonte(QStringLiteral("Negozio"));
    window.setInitQuery(QStringLiteral("select nome from t where id = 4"));
    auto* sources = window.findChild<QComboBox*>(QStringLiteral("cboConns"));
    QStringList listed;
    for (int i = 0; i < sources->count(); ++i) {
        listed.append(sources->itemText(i));
    }
    // Groups come in name order: Acquisti's source first.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Fornitori"), QStringLiteral("Negozio")}));
    // The requested source waits for the first showing: until then the first entry is current.
    EXPECT_EQ(sources->currentText(), QStringLiteral("Fornitori"));
    window.show();
    EXPECT_EQ(sources->currentText(), QStringLiteral("Negozio"));
    // No text is entered here, so the statement that runs is the one given to setInitQuery; id 4
    // is quattro.
    window.findChild<QPushButton*>(QStringLiteral("cmdExecute"))->click();
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("MyGrid"));
    EXPECT_EQ(gridColumn(*grid, 0), QStringList{QStringLiteral("quattro")});
}

TEST_F(QueryWindowTest, TheMainWindowCommandOpensTheWindowInBothLanguages) {
    // A static local is initialised once per process, so a repeated run of this test does not
    // install the commands twice.
    static const bool installed = [] {
        InstallQueryCommands();
        return true;
    }();
    (void)installed;
    gblnSyncIdle = true;
    for (const char* language : {"italian", "english"}) {
        gstrLanguage = QString::fromLatin1(language);
        MainWindow main;
        const auto* action = main.findChild<QAction*>(QStringLiteral("kExecuteQuery"));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        EXPECT_TRUE(main.uiMenuClick(QStringLiteral("kExecuteQuery")));
        // Looked up among the descendants of `main`, so the window must belong to it; a new `main`
        // each round keeps the search from finding the previous round's window.
        auto* window = main.findChild<QueryWindow*>(QStringLiteral("frmQuery"));
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isModal());
        const bool english = gstrLanguage == QStringLiteral("english");
        EXPECT_EQ(window->windowTitle(),
                  english ? QStringLiteral("Execute query") : QStringLiteral("Eseguisci query"));
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                  english ? QStringLiteral("Databases") : QStringLiteral("Fonti dati"));
        run(*window, QStringLiteral("select * from t"));
        // Saved after a query has run, under one language code per round, so the two pictures stay
        // apart.
        EXPECT_TRUE(saveScreen(*window, QStringLiteral("frmQuery"),
                               english ? QStringLiteral("en") : QStringLiteral("it")));
        window->close();
    }
}

}  // namespace
