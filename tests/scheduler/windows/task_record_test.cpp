#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>

#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/scheduler_window.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/schedule_numbers.h"
#include "corvane/shell/login_window.h"
#include "corvane/shell/shell_globals.h"
#include "platform/settings/settings.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scheduler_fixture.h"
#include "tests/scheduler/windows/operator_hand.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"

namespace {

const QString kUsersLine = QStringLiteral("0 1 * * * /usr/bin/backup");

// The unit name of the task `id` of `item` in the tests' application folder.
QString unitOf(const QString& item, qint32 id) {
    ScheduleTask task;
    task.id = id;
    task.sync = item;
    task.sway = item_way::sync;
    return SystemdUnitName(task);
}

// Tasks changed and deleted through the scheduler window, without the companion program (the
// window gives lines for cron and systemd), every question answered Yes.
class TaskRecordTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        platform::deleteAllSettings(QStringLiteral("Corvane"));
        platform::saveSetting("Corvane", "Scheduler", "Program", scratchPath("manca/Pendrake"));
        SetQuestionBoxForTesting([this](const QString& prompt, int style) {
            questions.append(prompt);
            styles.append(style);
            return true;
        });
        setNow(QDate(2024, 4, 12), QTime(10, 15));
    }
    void TearDown() override {
        SetQuestionBoxForTesting({});
        platform::deleteAllSettings(QStringLiteral("Corvane"));
        SchedulerTest::TearDown();
    }

    static void useLanguage(const char* language) {
        gstrLanguage = QString::fromLatin1(language) == QLatin1String("it")
                           ? QStringLiteral("italian")
                           : QStringLiteral("english");
    }

    // The only message since the last call, and what it gave to paste.
    QString takeMessage() {
        EXPECT_EQ(ui.messages.size(), 1);
        const QString prompt = ui.messages.isEmpty() ? QString() : ui.messages.last().prompt;
        ui.messages.clear();
        return prompt;
    }

    QString ids(const QString& condition = QStringLiteral("1 = 1")) {
        return scalar("SELECT group_concat(Id) FROM (SELECT Id FROM Scheduler WHERE " + condition +
                      " ORDER BY Id)");
    }

    QStringList questions;
    QList<int> styles;
};

// The login window's "Inizio" writes the web login: the schedule's record of the numbers it
// gave, kept in the same table, stays. So a task deleted or changed before the login never
// hands its number on to a task made after it, whose lines the removal lines given before
// would take out; and the tasks an older version named keep their old-name removal lines.
TEST_F(TaskRecordTest, TheLoginLeavesTheNumbersTheScheduleGave) {
    execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
    execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Negozio', 'Sede')");
    addSync(QStringLiteral("OrdiniWeb"));
    execute(
        "UPDATE PRG_Specifiche SET COD_Fonte = 'Negozio', WriteBack = 0, TypeS = 0, "
        "IsZiDuru = 0");
    for (const char* language : {"it", "en"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        execute("DELETE FROM Scheduler");
        execute("DELETE FROM PRG_Parametri WHERE ID_Proprietà LIKE 'Sched%'");
        // An installation upgraded from a version that named its units without the folder.
        execute(
            "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
            "(1, 'OrdiniWeb', 's', 'daily', 1, 1, '2024-04-13')");
        ASSERT_TRUE(schedule_numbers::setUpNumbering(db().Database()));
        ui.messages.clear();

        frmScheduler window(false);
        clickFirstSync(window);
        QStringList given;  // every cron line the window showed
        QStringList removals;
        saveDaily(window, "2.30");
        ASSERT_EQ(ids(), "1,2");
        given += shownCronLines(window);
        takeMessage();
        // Changed, then deleted: twice the lines that take a task out.
        typeOver(window, "txtStart", "3.00");
        press(window, "cmdSave");
        ASSERT_EQ(ids(), "1,3");
        given += shownCronLines(window);
        removals.append(removalLinesOf(takeMessage()));
        chooseEntry(window, "cboTasks", "Task2");
        press(window, "cmdDelete");
        ASSERT_EQ(ids(), "1");
        removals.append(removalLinesOf(takeMessage()));

        // The operator logs in again, as at every start.
        gstrWebAddress = QStringLiteral("http://negozio.example");
        frmLogin login(nullptr, [](const QString&, const QString&, long) { return true; });
        login.fill(gstrWebAddress, QStringLiteral("negozio"));
        login.show();
        QTest::keyClicks(login.edPasswd, QStringLiteral("segreto"));
        saveScreen(login, "frmLogin_start", QString::fromLatin1(language));
        press(login, "btnOK");
        ASSERT_FALSE(login.Aborted);
        EXPECT_EQ(scalar("SELECT Valore FROM PRG_Parametri WHERE ID_Proprietà = 'Conto'"),
                  "negozio");

        // After it: a new task takes a number of its own, and is changed in its turn.
        saveDaily(window, "4.00");
        EXPECT_EQ(ids(), "1,4");
        given += shownCronLines(window);
        takeMessage();
        typeOver(window, "txtStart", "4.30");
        press(window, "cmdSave");
        EXPECT_EQ(ids(), "1,5");
        const QStringList current = shownCronLines(window);
        given += current;
        removals.append(removalLinesOf(takeMessage()));
        ASSERT_EQ(current.size(), 1);

        // The upgraded task, deleted after the login, still gets the lines of its old name.
        chooseEntry(window, "cboTasks", "Task1");
        press(window, "cmdDelete");
        EXPECT_EQ(ids(), "5");
        ScheduleTask upgraded;
        upgraded.id = 1;
        upgraded.sync = QStringLiteral("OrdiniWeb");
        upgraded.sway = item_way::sync;
        // The old name is the new one without the folder's tag: its own removal line is told
        // by the unit files it looks for.
        EXPECT_TRUE(takeMessage().contains("f=~/.config/systemd/user/" +
                                           SystemdUnitNameWithoutFolder(upgraded) + ";"))
            << "the old-name lines of the task an older version numbered";
        saveScreen(window, "frmScheduler_afterLogin", QString::fromLatin1(language));

        // Pasted, every removal line given leaves the task that runs now, and the user's own.
        RemovalShell shell(QStringList{kUsersLine} + given);
        for (const qint32 id : {2, 3, 4, 5}) {
            shell.addUnits(unitOf(QStringLiteral("OrdiniWeb"), id));
        }
        for (const QString& pasted : removals) {
            shell.run(pasted);
        }
        EXPECT_EQ(shell.crontab(), QStringList{kUsersLine} + current);
        for (const qint32 id : {2, 3, 4}) {
            EXPECT_FALSE(shell.hasUnits(unitOf(QStringLiteral("OrdiniWeb"), id))) << id;
        }
        EXPECT_TRUE(shell.hasUnits(unitOf(QStringLiteral("OrdiniWeb"), 5)));
    }
}

// A custom group's task runs as a copy in each sync of the group. Changed or deleted in the
// custom view, it names the copies that go and gives the lines that take them out; the window
// shows the lines of every copy it runs as.
TEST_F(TaskRecordTest, ACustomGroupsTaskChangedOrDeletedTakesOutTheLinesOfItsCopies) {
    addSync(QStringLiteral("Articoli"), QStringLiteral("prodotti"));
    addSync(QStringLiteral("Clienti"), QStringLiteral("prodotti"));
    const struct {
        const char* language;
        const char* replaced;
        const char* question;
        const char* deleted;
    } cases[] = {
        {"it",
         "Operazione riuscita!\n\nAttività sostituite:\n- Articoli: ogni giorno alle 2.30\n- "
         "Clienti: ogni giorno alle 2.30\n\nLe righe nella finestra sostituiscono quelle date "
         "prima per queste attività:",
         "Cancella questa attività?\r\n\r\nCon essa vengono cancellate le sue copie nelle sync del "
         "gruppo:\r\n- Articoli: ogni giorno alle 3.00\r\n- Clienti: ogni giorno alle 3.00",
         "L'attività è stata cancellata!\n\nAttività cancellate:\n- Articoli: ogni giorno alle "
         "3.00\n- Clienti: ogni giorno alle 3.00\n\nSe le loro righe erano state aggiunte a cron o "
         "a systemd, queste righe le tolgono:"},
        {"en",
         "Successful operation!\n\nThe tasks replaced:\n- Articoli: every day at 2.30\n- "
         "Clienti: every day at 2.30\n\nThe lines in the window replace those given before for "
         "these tasks:",
         "Delete this task?\r\n\r\nIts copies in the group's syncs are deleted with it:\r\n- "
         "Articoli: every day at 3.00\r\n- Clienti: every day at 3.00",
         "Task successfully deleted!\n\nThe tasks deleted:\n- Articoli: every day at 3.00\n- "
         "Clienti: every day at 3.00\n\nIf their lines were added to cron or systemd, these lines "
         "take them out:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        execute("DELETE FROM Scheduler");
        execute("DELETE FROM PRG_Parametri WHERE ID_Proprietà LIKE 'Sched%'");
        ui.messages.clear();
        questions.clear();
        styles.clear();

        frmScheduler window(true);
        window.show();
        press(window, "optCustom");
        QListWidget& groups = control<QListWidget>(window, "lvwCustom");
        ASSERT_EQ(groups.count(), 1);
        QTest::mouseClick(groups.viewport(), Qt::LeftButton, {},
                          groups.visualItemRect(groups.item(0)).center());
        saveDaily(window, "2.30");
        EXPECT_EQ(ids("FatherId IS NOT NULL"), "2,3") << "a copy in each sync";
        const QStringList first = shownCronLines(window);
        ASSERT_EQ(first.size(), 2) << "the window shows the lines of both copies";
        EXPECT_TRUE(first[0].endsWith(" # " + unitOf("Articoli", 2)));
        EXPECT_TRUE(first[1].endsWith(" # " + unitOf("Clienti", 3)));
        takeMessage();

        typeOver(window, "txtStart", "3.00");
        press(window, "cmdSave");
        EXPECT_EQ(ids("FatherId IS NOT NULL"), "5,6");
        const QStringList changed = shownCronLines(window);
        ASSERT_EQ(changed.size(), 2);
        const QString replacing = takeMessage();
        EXPECT_TRUE(replacing.startsWith(QString::fromUtf8(c.replaced))) << replacing.toStdString();
        saveScreen(window, "frmScheduler_custom", QString::fromLatin1(c.language));

        press(window, "cmdDelete");
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QString::fromUtf8(c.question));
        EXPECT_EQ(styles.value(0), 32 + 256) << "No by default";
        EXPECT_EQ(ids(), "<null>") << "the group's task and its copies are gone";
        const QString deleting = takeMessage();
        EXPECT_TRUE(deleting.startsWith(QString::fromUtf8(c.deleted))) << deleting.toStdString();

        // Pasted, the change's lines take out the first copies and leave the changed ones; the
        // deletion's take those out too. The user's own line stays.
        RemovalShell shell(QStringList{kUsersLine} + first + changed);
        const QStringList units{unitOf("Articoli", 2), unitOf("Clienti", 3), unitOf("Articoli", 5),
                                unitOf("Clienti", 6)};
        for (const QString& unit : units) {
            shell.addUnits(unit);
        }
        shell.run(removalLinesOf(replacing));
        EXPECT_EQ(shell.crontab(), QStringList{kUsersLine} + changed);
        EXPECT_FALSE(shell.hasUnits(units[0]) || shell.hasUnits(units[1]));
        EXPECT_TRUE(shell.hasUnits(units[2]) && shell.hasUnits(units[3]));
        shell.run(removalLinesOf(deleting));
        EXPECT_EQ(shell.crontab(), QStringList{kUsersLine});
        EXPECT_FALSE(shell.hasUnits(units[2]) || shell.hasUnits(units[3]));
    }
}

}  // namespace
