#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <stdexcept>

#include "corvane/scheduler/companion.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/scheduler_commands.h"
#include "corvane/scheduler/scheduler_window.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "platform/settings/settings.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scheduler_fixture.h"
#include "tests/scheduler/windows/operator_hand.h"
#include "tests/support/controls.h"
#include "tests/support/modal_script.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// What ends the name of a task's units in the tests' application folder.
QString folderTag() {
    return u'-' + ApplicationFolderTag(platform::appFolderPath());
}

// Types into a box and leaves it, so that its check runs.
void type(QWidget& window, const char* box, const QString& text) {
    QLineEdit& edit = control<QLineEdit>(window, box);
    edit.setText(text);
    emit edit.editingFinished();
}

// The scheduler window over a configuration with two folder syncs, the companion program's
// settings and start-up entry of its own.
class SchedulerWindowTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        platform::deleteAllSettings(QStringLiteral("Corvane"));
        QFile::remove(autostartEntryPath());
        execute(
            "INSERT INTO PRG_Cartelli (name, path) VALUES ('Foto', '/dati/foto'), "
            "('Documenti', '/dati/documenti')");
    }
    void TearDown() override {
        platform::deleteAllSettings(QStringLiteral("Corvane"));
        QFile::remove(autostartEntryPath());
        SchedulerTest::TearDown();
    }

    // Chooses the folder sync `name` as the item whose tasks are edited.
    static void chooseFolder(frmScheduler& window, const QString& name) {
        click(window, "optFolders");
        QListWidget& folders = control<QListWidget>(window, "lvwCartelli");
        const auto found = folders.findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        folders.setCurrentItem(found.first());
        emit folders.itemClicked(found.first());
    }

    // A new task every day at `start`, saved, for the item chosen in the window.
    static void saveDailyTask(frmScheduler& window, const QString& start) {
        click(window, "cmdNew");
        click(window, "optDaily");
        click(window, "optEveryDay");
        type(window, "txtStart", start);
        click(window, "cmdSave");
    }

    QStringList messages() const {
        QStringList texts;
        for (const auto& message : ui.messages) {
            texts.append(message.prompt);
        }
        return texts;
    }

    QString row(const QString& sync) {
        return scalar(
            "SELECT SType || '|' || printf('%g', STime) || '|' || "
            "CASE WHEN STime2 IS NULL THEN '' ELSE printf('%g', STime2) END || '|' || "
            "coalesce(SMonthsDays, '') || "
            "'|' || printf('%g', NextTime) || '|' || substr(NextDate, 1, 10) || '|' || "
            "SWay FROM Scheduler WHERE Sync = '" +
            sync + "' ORDER BY Id DESC LIMIT 1");
    }
};

TEST_F(SchedulerWindowTest, MonthlyWeeklyAndEveryTasksAreStoredWithTheirFirstRuns) {
    frmScheduler window(false);
    EXPECT_TRUE(control<QRadioButton>(window, "optCustom").isHidden());
    EXPECT_EQ(control<QListWidget>(window, "lvwCartelli").item(0)->text(), "Foto")
        << "the folder syncs show in the reverse of their stored order";
    chooseFolder(window, "Foto");

    // Day 31 with April and May ticked, saved on 10 April: April has no 31st.
    setNow(QDate(2024, 4, 10), QTime(10, 0));
    click(window, "cmdNew");
    click(window, "optMonthly");
    type(window, "txtDayM", "31");
    control<QCheckBox>(window, "chkApr").setChecked(true);
    control<QCheckBox>(window, "chkMay").setChecked(true);
    type(window, "txtStartM", "9,30");
    EXPECT_EQ(control<QLineEdit>(window, "txtStartM").text(), "9.30");
    EXPECT_FALSE(control<QCheckBox>(window, "chkApr").isChecked())
        << "leaving the start time checks the day again, and April has no 31st";
    control<QCheckBox>(window, "chkApr").setChecked(true);
    saveScreen(window, "frmScheduler", "it");
    click(window, "cmdSave");
    EXPECT_EQ(row("Foto"), "monthly|9.3||4,5,|9.3|2024-05-31|c");

    // Sunday every 3 weeks, saved on a Friday: the Sunday two days later.
    setNow(QDate(2024, 4, 12), QTime(10, 0));
    click(window, "cmdNew");
    click(window, "optWeekly");
    type(window, "txtStartW", "7.15");
    type(window, "txtEveryW", "3");
    control<QCheckBox>(window, "chkSun").setChecked(true);
    click(window, "cmdSave");
    EXPECT_EQ(row("Foto"), "weekly|7.15|3|1,|7.15|2024-04-14|c");

    // Every 1.30 from 8.00, saved at 10:15: 9.30 has passed, the next run is 11.00 today.
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    click(window, "cmdNew");
    click(window, "optDaily");
    click(window, "optEvery");
    type(window, "txtStart", "8");
    type(window, "txtEvery", "1,30");
    control<QDateEdit>(window, "DTPicker1").setDate(QDate(2024, 4, 12));
    click(window, "cmdSave");
    EXPECT_EQ(row("Foto"), "every|8|1.3||11|2024-04-12|c");

    EXPECT_EQ(messages(), QStringList(3, "Operazione riuscita!"));
    EXPECT_EQ(control<QComboBox>(window, "cboTasks").count(), 3);
    EXPECT_EQ(window.taskIds().size(), 4U);

    // Choosing the first task shows it in its frame again.
    control<QComboBox>(window, "cboTasks").setCurrentIndex(0);
    emit control<QComboBox>(window, "cboTasks").activated(0);
    EXPECT_TRUE(control<QRadioButton>(window, "optMonthly").isChecked());
    EXPECT_EQ(control<QLineEdit>(window, "txtDayM").text(), "31");
    EXPECT_TRUE(control<QCheckBox>(window, "chkMay").isChecked());
    EXPECT_FALSE(control<QCheckBox>(window, "chkSun").isChecked());

    // "Delete all tasks" over the folder list: this folder sync's tasks only.
    execute("INSERT INTO Scheduler (Id, Sync, SWay, SType) VALUES (90, 'Foto', 's', 'onstart')");
    SetQuestionBoxForTesting([](const QString&, int) { return true; });
    window.findChild<QAction*>("mnuDelete")->trigger();
    SetQuestionBoxForTesting({});
    EXPECT_EQ(scalar("SELECT group_concat(Id) FROM Scheduler WHERE Sync = 'Foto'"), "90")
        << "a sync of the same name keeps its task";
}

TEST_F(SchedulerWindowTest, RefusedInsertsSayWhyAndWriteNothing) {
    frmScheduler window(true);
    EXPECT_FALSE(control<QRadioButton>(window, "optCustom").isHidden());
    chooseFolder(window, "Documenti");

    click(window, "cmdNew");
    click(window, "optMonthly");
    type(window, "txtDayM", "5");
    click(window, "cmdSave");

    click(window, "cmdNew");
    click(window, "optOneTime");
    control<QDateEdit>(window, "DTPicker2").setDate(QDate(2024, 5, 14));
    click(window, "cmdSave");

    click(window, "cmdNew");
    click(window, "optWeekly");
    click(window, "cmdSave");

    EXPECT_EQ(messages(),
              QStringList({"Per eseguire questa attività devi selezionare almeno un mese!",
                           "Questa attività non verrà eseguita perché la data inizio è inferiore "
                           "alla data corrente!",
                           "Per eseguire questa attività devi selezionare almeno un giorno!"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "0");

    // The month button unchecks all at its first click, then checks all.
    click(window, "cmdNew");
    click(window, "optMonthly");
    control<QCheckBox>(window, "chkMar").setChecked(true);
    click(window, "cmdUncheck");
    EXPECT_FALSE(control<QCheckBox>(window, "chkMar").isChecked());
    EXPECT_EQ(control<QPushButton>(window, "cmdUncheck").text(), "&Spunta tutti");
    click(window, "cmdUncheck");
    EXPECT_TRUE(control<QCheckBox>(window, "chkFeb").isChecked());
    EXPECT_TRUE(control<QCheckBox>(window, "chkDec").isChecked());

    gstrLanguage = QStringLiteral("english");
    frmScheduler english(true);
    chooseFolder(english, "Documenti");
    click(english, "cmdNew");
    click(english, "optWeekly");
    saveScreen(english, "frmScheduler", "en");
}

TEST_F(SchedulerWindowTest, TheActivationButtonStartsTheProgramOfTheSettingsAndClosingRegistersIt) {
    const QString marker = scratchPath(QStringLiteral("companion-ran"));
    QFile::remove(marker);
    const QString program = scratchPath(QStringLiteral("bin dir/companion"));
    QDir().mkpath(QFileInfo(program).absolutePath());
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch \"" + marker.toUtf8() + "\"\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    platform::saveSetting("Corvane", "Scheduler", "Program", program);
    const auto started = [] {
        return platform::getSetting("Corvane", "Scheduler", "Started", "<none>");
    };

    {
        frmScheduler window(false);
        click(window, "cmdActivate");
        EXPECT_EQ(messages(), QStringList({"Per attivare lo schedulatore, devi inserire almeno "
                                           "un'attività!"}));
        EXPECT_EQ(started(), "<none>");
        execute("INSERT INTO Scheduler (Id, Sync, SWay, SType) VALUES (1, 'Foto', 'c', 'onstart')");
        click(window, "cmdActivate");
        EXPECT_EQ(started(), "1");
        EXPECT_TRUE(window.started());
        EXPECT_EQ(control<QPushButton>(window, "cmdActivate").text(),
                  "&Disattivazione schedulatore");
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(marker) && waited.elapsed() < 5000) {
            QThread::msleep(20);
        }
        EXPECT_TRUE(QFile::exists(marker)) << "the program named in the settings ran";
        click(window, "chkLogs");
        EXPECT_EQ(platform::getSetting("Corvane", "Startup", "SaveAllLogs", "<none>"), "s");
        click(window, "chkLogs");
        EXPECT_EQ(platform::getSetting("Corvane", "Startup", "SaveAllLogs", "<none>"), "");
        control<QCheckBox>(window, "chkActivate").setChecked(true);
        EXPECT_FALSE(isSchedulerAtStartup()) << "the entry waits for the window to close";
        click(window, "cmdClose");
    }
    EXPECT_TRUE(isSchedulerAtStartup());

    // A program that cannot start: the window says so and does not claim a running scheduler.
    platform::saveSetting("Corvane", "Scheduler", "Started", "0");
    platform::saveSetting("Corvane", "Scheduler", "Program", scratchPath("missing/companion"));
    ui.messages.clear();
    frmScheduler window(false);
    EXPECT_TRUE(control<QCheckBox>(window, "chkActivate").isChecked());
    click(window, "cmdActivate");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("Il programma dello schedulatore non è installato ("));
    EXPECT_EQ(started(), "0");
    EXPECT_FALSE(window.started());
    EXPECT_EQ(control<QPushButton>(window, "cmdActivate").text(), "&Attivazione / Verifica");
    control<QCheckBox>(window, "chkActivate").setChecked(false);
    window.show();
    window.close();
    EXPECT_FALSE(isSchedulerAtStartup()) << "unchecked, the entry goes when the window closes";
}

TEST_F(SchedulerWindowTest, WithoutTheCompanionProgramTheWindowGivesTheLinesThatRunTheTask) {
    // The session's time zone moves its clock: the lines allow for it.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Rome");
    const auto restoreZone =
        qScopeGuard([&] { zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone); });
    platform::saveSetting("Corvane", "Scheduler", "Program", scratchPath("manca/Pendrake"));
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    frmScheduler window(false);
    chooseFolder(window, "Documenti");
    EXPECT_TRUE(control<QPlainTextEdit>(window, "txtJobLines").isHidden()) << "no task yet";
    saveDailyTask(window, "2.30");
    EXPECT_EQ(row("Documenti"), "daily|2.3|||2.3|2024-04-13|c");

    // The saved task shows its time as typed, and the lines that run it.
    EXPECT_EQ(control<QLineEdit>(window, "txtStart").text(), "2.30");
    const QPlainTextEdit& lines = control<QPlainTextEdit>(window, "txtJobLines");
    EXPECT_FALSE(lines.isHidden());
    const QString program = QCoreApplication::applicationFilePath();
    // The tests' own application and settings folders: the job is told both.
    const QString folders = "CORVANE_HOME=" + qEnvironmentVariable("CORVANE_HOME") +
                            " XDG_CONFIG_HOME=" + qEnvironmentVariable("XDG_CONFIG_HOME");
    // Each line as the window gives it, the clock changes of the session's zone included: the
    // timer lists the coming jumps forward and the window says until when.
    const QStringList shown = lines.toPlainText().split(u'\n');
    ASSERT_GE(shown.size(), 4);
    const QString unit =
        "corvane-documenti-" +
        scalar("SELECT Id FROM Scheduler WHERE Sync = 'Documenti' ORDER BY Id DESC LIMIT 1") +
        folderTag();
    EXPECT_EQ(shown[0], "# Task1: righe di cron e unità di systemd " + unit);
    EXPECT_EQ(shown[1],
              "# Il timer di systemd recupera le ore saltate dal cambio dell'ora fino al 2034: "
              "dopo, riscrivere il timer da questa finestra.");
    EXPECT_EQ(shown[2], "30 2 * * * " + folders + " " + program + " /Documenti/c # " + unit);
    for (const QString& expected :
         QStringList{"cat > ~/.config/systemd/user/" + unit + QStringLiteral(".service <<'EOF'"),
                     "Environment=\"" + folders.section(' ', 0, 0) + "\"",
                     "Environment=\"" + folders.section(' ', 1, 1) + "\"",
                     "ExecStart=" + program + " /Documenti/c", "OnCalendar=*-*-* 02:30:00",
                     QStringLiteral("OnCalendar=2025-03-30 03:00:00"),
                     "systemctl --user enable --now " + unit + ".timer"}) {
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString();
    }
    saveScreen(window, "frmScheduler_lines", "it");

    ui.messages.clear();
    click(window, "cmdActivate");
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_TRUE(
        ui.messages[0].prompt.startsWith("Il programma dello schedulatore non è installato"));
    EXPECT_TRUE(ui.messages[0].prompt.endsWith(lines.toPlainText()));
    EXPECT_FALSE(window.started());
    control<QCheckBox>(window, "chkActivate").setChecked(true);
    click(window, "cmdClose");
    EXPECT_FALSE(QFile::exists(autostartEntryPath())) << "no entry for a program that is not there";

    // The saved task, opened again in an English session, shows its lines too.
    gstrLanguage = QStringLiteral("english");
    frmScheduler english(false);
    chooseFolder(english, "Documenti");
    const QStringList english_lines =
        control<QPlainTextEdit>(english, "txtJobLines").toPlainText().split(u'\n');
    EXPECT_EQ(english_lines.mid(2), shown.mid(2));
    EXPECT_EQ(english_lines.value(0), "# Task1: cron lines and systemd units " + unit);
    EXPECT_EQ(english_lines.value(1),
              "# The systemd timer makes up the times a clock change skips until 2034: after "
              "that, write the timer again from this window.");
    saveScreen(english, "frmScheduler_lines", "en");
}

// Two tasks saved one after the other for one sync, as a new operator makes them through
// the window alone: after each "Salva attività" the window shows the task just saved and
// the lines that run it, each named by its own systemd unit; deleting a task gives the
// lines that take it out of cron and systemd again.
TEST_F(SchedulerWindowTest, AfterSavingTheWindowShowsTheTaskJustSavedAndItsLines) {
    execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
    execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Negozio', 'Sede')");
    execute(
        "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru) "
        "VALUES ('OrdiniWeb', 'Negozio', 0, 0, 0)");
    // Tasks of other items before: the units carry the table's own numbers.
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
        "(1, 'Foto', 'c', 'onstart', 12.12, 12.12, '2025-06-19'), "
        "(2, 'Foto', 'c', 'onstart', 12.12, 12.12, '2025-06-19')");
    platform::saveSetting("Corvane", "Scheduler", "Program", scratchPath("manca/Pendrake"));
    QList<bool> answers;
    SetQuestionBoxForTesting(
        [&](const QString&, int) { return answers.isEmpty() ? false : answers.takeFirst(); });
    const auto restoreBox = qScopeGuard([] { SetQuestionBoxForTesting({}); });
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    const QString program = QCoreApplication::applicationFilePath();

    frmScheduler window(false);
    clickFirstSync(window);
    ASSERT_TRUE(control<QPushButton>(window, "cmdNew").isEnabled());

    // A one-time task at 18:00 today.
    press(window, "cmdNew");
    press(window, "optOneTime");
    typeOver(window, "txtStartO", "18.00");
    press(window, "cmdSave");
    const QString once = scalar("SELECT max(Id) FROM Scheduler");
    // Then a daily one at 2:30 from 20 April, the date typed into "Data inizio".
    press(window, "cmdNew");
    press(window, "optDaily");
    press(window, "optEveryDay");
    typeOver(window, "txtStart", "2.30");
    typeOver(window, "DTPicker1", "20/04/2024");
    press(window, "cmdSave");
    const QString daily = scalar("SELECT max(Id) FROM Scheduler");
    EXPECT_EQ(messages(), QStringList(2, "Operazione riuscita!"));
    EXPECT_EQ(row("OrdiniWeb"), "daily|2.3|||2.3|2024-04-20|s") << "the date typed is the start";

    // The window shows the daily task just saved, not the first one.
    QComboBox& tasks = control<QComboBox>(window, "cboTasks");
    EXPECT_EQ(tasks.currentText(), "Task2");
    EXPECT_TRUE(control<QRadioButton>(window, "optEveryDay").isChecked());
    EXPECT_TRUE(control<QWidget>(window, "fmDaily").isVisible());
    EXPECT_FALSE(control<QWidget>(window, "fmOneTimeOnly").isVisible());
    EXPECT_EQ(control<QLineEdit>(window, "txtStart").text(), "2.30");
    EXPECT_EQ(control<QDateEdit>(window, "DTPicker1").date(), QDate(2024, 4, 20));
    const QString dailyUnit = "corvane-ordiniweb-" + daily + folderTag();
    const QString onceUnit = "corvane-ordiniweb-" + once + folderTag();
    const QStringList lines =
        control<QPlainTextEdit>(window, "txtJobLines").toPlainText().split(u'\n');
    // Which task the lines are for, by the name its units and its cron line carry.
    EXPECT_EQ(lines.value(0), "# Task2: righe di cron e unità di systemd " + dailyUnit);
    const QString folders = "CORVANE_HOME=" + qEnvironmentVariable("CORVANE_HOME") +
                            " XDG_CONFIG_HOME=" + qEnvironmentVariable("XDG_CONFIG_HOME");
    EXPECT_TRUE(lines.contains(R"x(30 2 * * * [ "$(date +\%Y\%m\%d)" -ge 20240420 ] && )x" +
                               folders + " " + program + " /OrdiniWeb/s # " + dailyUnit))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("systemctl --user enable --now " + dailyUnit + ".timer"));
    EXPECT_TRUE(lines.filter(onceUnit).isEmpty()) << "nothing of the one-time task";
    saveScreen(window, "frmScheduler_saved", "it");

    // The first task chosen again shows its own lines; deleting it gives the lines that take
    // it out of cron and systemd.
    chooseEntry(window, "cboTasks", "Task1");
    EXPECT_TRUE(control<QRadioButton>(window, "optOneTime").isChecked());
    EXPECT_EQ(control<QPlainTextEdit>(window, "txtJobLines").toPlainText().split(u'\n').value(0),
              "# Task1: righe di cron e unità di systemd " + onceUnit);
    ui.messages.clear();
    answers = {true};
    press(window, "cmdDelete");
    ASSERT_EQ(messages().size(), 1);
    const QStringList removal = messages()[0].split(u'\n');
    EXPECT_EQ(removal.value(0), "L'attività è stata cancellata!");
    for (const QString& expected :
         QStringList{"crontab -l | grep -v ' # " + onceUnit + "$' | crontab -",
                     "systemctl --user disable --now " + onceUnit + ".timer",
                     "rm -f ~/.config/systemd/user/" + onceUnit +
                         ".service ~/.config/systemd/user/" + onceUnit + ".timer",
                     "systemctl --user daemon-reload"}) {
        EXPECT_TRUE(removal.contains(expected)) << expected.toStdString() << "\n"
                                                << messages()[0].toStdString();
    }
    EXPECT_EQ(scalar("SELECT group_concat(Id) FROM Scheduler WHERE Sync = 'OrdiniWeb'"), daily);

    // The daily task is now the first of the list: its lines still name its own unit.
    EXPECT_EQ(tasks.currentText(), "Task1");
    EXPECT_EQ(control<QPlainTextEdit>(window, "txtJobLines").toPlainText().split(u'\n').value(0),
              "# Task1: righe di cron e unità di systemd " + dailyUnit);

    // Changed, the task is saved under a new number: the lines given before for it are to be
    // taken out, and the message gives the lines that do.
    ui.messages.clear();
    typeOver(window, "txtStart", "3.00");
    press(window, "cmdSave");
    const QString changed =
        scalar("SELECT group_concat(Id) FROM Scheduler WHERE Sync = 'OrdiniWeb'");
    ASSERT_NE(changed, daily);
    const QString changedUnit = "corvane-ordiniweb-" + changed + folderTag();
    ASSERT_EQ(messages().size(), 1);
    const QStringList replacing = messages()[0].split(u'\n');
    EXPECT_EQ(replacing.value(0), "Operazione riuscita!");
    EXPECT_TRUE(replacing.contains("systemctl --user disable --now " + dailyUnit + ".timer"))
        << messages()[0].toStdString();
    EXPECT_EQ(control<QPlainTextEdit>(window, "txtJobLines").toPlainText().split(u'\n').value(0),
              "# Task1: righe di cron e unità di systemd " + changedUnit);

    gstrLanguage = QStringLiteral("english");
    frmScheduler english(false);
    english.show();
    QTreeWidget& englishTree = control<QTreeWidget>(english, "tvwTables");
    englishTree.expandAll();
    QTreeWidgetItem* englishSync = englishTree.topLevelItem(0)->child(0)->child(0);
    QTest::mouseClick(englishTree.viewport(), Qt::LeftButton, {},
                      englishTree.visualItemRect(englishSync).center());
    EXPECT_EQ(control<QPlainTextEdit>(english, "txtJobLines").toPlainText().split(u'\n').value(0),
              "# Task1: cron lines and systemd units " + changedUnit);
    saveScreen(english, "frmScheduler_saved", "en");
}

// The sync OrdiniWeb in the tree, chosen with a click; the window shown.
class OrdiniWebWindowTest : public SchedulerWindowTest {
  protected:
    void SetUp() override {
        SchedulerWindowTest::SetUp();
        execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
        execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Negozio', 'Sede')");
        execute(
            "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru) "
            "VALUES ('OrdiniWeb', 'Negozio', 0, 0, 0)");
        platform::saveSetting("Corvane", "Scheduler", "Program", scratchPath("manca/Pendrake"));
        SetQuestionBoxForTesting([](const QString&, int) { return true; });
    }
    void TearDown() override {
        SetQuestionBoxForTesting({});
        SchedulerWindowTest::TearDown();
    }

    QString ids() { return scalar("SELECT group_concat(Id) FROM Scheduler"); }
};

// A task's number is never given twice: the last task changed, or deleted and made anew,
// gets a number of its own, so the lines that take out the task as it was leave the lines
// of the task as it is; and "Salva attività" and "Cancella attività" wait for a task.
TEST_F(OrdiniWebWindowTest, ALastTaskChangedOrDeletedNeverHandsOnItsNumber) {
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    frmScheduler window(false);
    clickFirstSync(window);
    EXPECT_TRUE(control<QPushButton>(window, "cmdNew").isEnabled());
    EXPECT_FALSE(control<QPushButton>(window, "cmdSave").isEnabled()) << "no task yet";
    EXPECT_FALSE(control<QPushButton>(window, "cmdDelete").isEnabled()) << "no task yet";
    saveScreen(window, "frmScheduler_empty", "it");

    saveDaily(window, "2.30");
    EXPECT_EQ(ids(), "1");
    const QStringList first = shownCronLines(window);
    ASSERT_EQ(first.size(), 1);

    // Changed and saved: a new number, and removal lines that leave the new line.
    ui.messages.clear();
    typeOver(window, "txtStart", "3.00");
    press(window, "cmdSave");
    EXPECT_EQ(ids(), "2");
    const QStringList changed = shownCronLines(window);
    ASSERT_EQ(changed.size(), 1);
    ASSERT_EQ(messages().size(), 1);
    const QStringList replacing = messages()[0].split(u'\n');
    const QStringList filter = replacing.filter(QStringLiteral("crontab -l | "));
    ASSERT_EQ(filter.size(), 1) << messages()[0].toStdString();
    const QString users = QStringLiteral("0 1 * * * /usr/bin/backup");
    // In whichever order the operator runs them, the new line stays and the old one goes.
    EXPECT_EQ(filteredCrontab(filter[0], first + changed + QStringList{users}),
              changed + QStringList{users});

    // Deleted, and another task made: again a number of its own.
    ui.messages.clear();
    press(window, "cmdDelete");
    ASSERT_EQ(messages().size(), 1);
    const QStringList removal = messages()[0].split(u'\n').filter(QStringLiteral("crontab -l | "));
    ASSERT_EQ(removal.size(), 1);
    EXPECT_EQ(ids(), "<null>");
    EXPECT_FALSE(control<QPushButton>(window, "cmdSave").isEnabled());
    EXPECT_FALSE(control<QPushButton>(window, "cmdDelete").isEnabled());
    saveDaily(window, "3.00");
    EXPECT_EQ(ids(), "3");
    const QStringList remade = shownCronLines(window);
    EXPECT_EQ(filteredCrontab(removal[0], remade + QStringList{users}), remade + QStringList{users})
        << "the deleted task's removal lines leave the new task's line";
    EXPECT_NE(remade, changed);

    gstrLanguage = QStringLiteral("english");
    execute("DELETE FROM Scheduler");
    frmScheduler english(false);
    clickFirstSync(english);
    EXPECT_FALSE(control<QPushButton>(english, "cmdSave").isEnabled());
    saveScreen(english, "frmScheduler_empty", "en");
}

// Two application folders, each with a sync of the same name and its first task: their
// units are named apart, and the removal lines of one leave the other's line.
TEST_F(OrdiniWebWindowTest, TwoApplicationFoldersNameTheirTasksApart) {
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    QStringList lines;
    QStringList removals;
    const QByteArray home = qgetenv("CORVANE_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("CORVANE_HOME", home);
        gcnnLocale = TemplateDatabases::open(platform::appFile(QStringLiteral("Locale.mdb")));
    });
    for (const QString& folder : {QString::fromUtf8(home), scratchPath("seconda cartella")}) {
        qputenv("CORVANE_HOME", folder.toUtf8());
        if (folder != QString::fromUtf8(home)) {
            gcnnLocale.reset();
            QDir(folder).removeRecursively();
            const QString path = platform::appFile(QStringLiteral("Locale.mdb"));
            ASSERT_TRUE(SaveResourceToFile(path));
            gcnnLocale = TemplateDatabases::open(path);
            execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
            execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Negozio', 'Sede')");
            execute(
                "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru) "
                "VALUES ('OrdiniWeb', 'Negozio', 0, 0, 0)");
        }
        frmScheduler window(false);
        clickFirstSync(window);
        saveDaily(window, "2.30");
        EXPECT_EQ(ids(), "1") << "each folder numbers its tasks from 1";
        lines += shownCronLines(window);
        ui.messages.clear();
        press(window, "cmdDelete");
        ASSERT_EQ(messages().size(), 1);
        removals += messages()[0].split(u'\n').filter(QStringLiteral("crontab -l | "));
    }
    ASSERT_EQ(lines.size(), 2);
    ASSERT_EQ(removals.size(), 2);
    EXPECT_NE(lines[0].section(u'#', -1), lines[1].section(u'#', -1));
    EXPECT_EQ(filteredCrontab(removals[0], lines), QStringList{lines[1]});
    EXPECT_EQ(filteredCrontab(removals[1], lines), QStringList{lines[0]});
}

// Reopening the window on a task every hour from 12.45 today, saved at 10:02, changes
// nothing stored and shows the task and its lines as saved.
TEST_F(OrdiniWebWindowTest, ReopeningTheWindowLeavesAnEveryTaskOfTodayAsSaved) {
    setNow(QDate(2024, 4, 12), QTime(10, 2));
    QString shown;
    const QString stored =
        "SELECT printf('%g', STime) || '|' || printf('%g', STime2) || '|' || "
        "printf('%g', NextTime) || '|' || substr(NextDate, 1, 10) FROM Scheduler";
    {
        frmScheduler window(false);
        clickFirstSync(window);
        press(window, "cmdNew");
        press(window, "optDaily");
        // The option's indicator, at its left.
        QRadioButton& every = control<QRadioButton>(window, "optEvery");
        QTest::mouseClick(&every, Qt::LeftButton, {}, QPoint(8, every.height() / 2));
        ASSERT_TRUE(every.isChecked());
        typeOver(window, "txtStart", "12.45");
        typeOver(window, "txtEvery", "1");
        press(window, "cmdSave");
        shown = control<QPlainTextEdit>(window, "txtJobLines").toPlainText();
        press(window, "cmdClose");
    }
    EXPECT_EQ(scalar(stored), "12.45|1|12.45|2024-04-12") << messages().join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(R"x([ "$(date +\%Y\%m\%d\%H\%M)" -ge 202404121245 ])x"))
        << "the first day's test: " << shown.toStdString();
    setNow(QDate(2024, 4, 12), QTime(10, 5));
    frmScheduler reopened(false);
    clickFirstSync(reopened);
    EXPECT_EQ(scalar(stored), "12.45|1|12.45|2024-04-12");
    EXPECT_EQ(control<QLineEdit>(reopened, "txtStart").text(), "12.45");
    EXPECT_EQ(control<QPlainTextEdit>(reopened, "txtJobLines").toPlainText(), shown);
}

// Opens the context menu of the tree's chosen sync with the mouse, and takes its only item
// with the keyboard.
void deleteAllFromTheMenu(frmScheduler& window) {
    QTreeWidget& tree = control<QTreeWidget>(window, "tvwTables");
    const QPoint at = tree.visualItemRect(tree.currentItem()).center();
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &menuAsked);
    QMenu& menu = control<QMenu>(window, "mnuMenu");
    ASSERT_TRUE(menu.isVisible());
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Return);
}

// "Cancella tutte le attività" of the tree's menu asks first, in the window's language, naming
// each task that goes; No keeps them, Yes deletes them and gives their removal lines.
TEST_F(OrdiniWebWindowTest, DeletingAllTasksOfASyncAsksFirstInTheWindowsLanguage) {
    SetQuestionBoxForTesting({});
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
        "(1, 'OrdiniWeb', 's', 'daily', 2.3, 2.3, '2024-04-13'), "
        "(2, 'OrdiniWeb', 's', 'onstart', 12.12, 12.12, '2025-05-17')");
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    const struct {
        const char* language;
        const char* screen;
        const char* item;
        const char* question;
        QMessageBox::StandardButton answer;
        const char* left;
    } cases[] = {
        {"italian", "it", "Cancella tutte le attività",
         "Cancellare tutte le attività di 'OrdiniWeb'?\r\n\r\n- OrdiniWeb: ogni giorno alle "
         "2.30\r\n- OrdiniWeb: all'avvio della macchina",
         QMessageBox::No, "1,2"},
        {"english", "en", "Delete all tasks",
         "Delete all the tasks of 'OrdiniWeb'?\r\n\r\n- OrdiniWeb: every day at 2.30\r\n- "
         "OrdiniWeb: when the computer starts",
         QMessageBox::Yes, "<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = QString::fromLatin1(c.language);
        ui.messages.clear();
        frmScheduler window(false);
        clickFirstSync(window);
        EXPECT_EQ(window.findChild<QAction*>("mnuDelete")->text(), QString::fromUtf8(c.item));
        QString asked;
        ModalScript script;
        script.then("QMessageBox", [&](QWidget& box) {
            asked = static_cast<QMessageBox&>(box).text();
            saveScreen(box, "frmScheduler_deleteAll", QString::fromLatin1(c.screen));
            QAbstractButton* answer = static_cast<QMessageBox&>(box).button(c.answer);
            QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
        });
        deleteAllFromTheMenu(window);
        EXPECT_TRUE(script.done());
        EXPECT_EQ(asked, QString::fromUtf8(c.question));
        EXPECT_EQ(ids(), QString::fromLatin1(c.left));
    }
    // Yes: the lines that take the deleted tasks out of cron and systemd follow.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("The tasks were deleted!")) << messages()[0].toStdString();
    for (const qint32 id : {1, 2}) {
        ScheduleTask task;
        task.id = id;
        task.sync = QStringLiteral("OrdiniWeb");
        task.sway = QStringLiteral("s");
        EXPECT_TRUE(removalLinesOf(messages()[0])
                        .contains("crontab -l | grep -v ' # " + SystemdUnitName(task) + "$'"))
            << id << messages()[0].toStdString();
    }
}

// The box that gives the removal lines lets them be taken whole: by the keyboard, as a text
// box does, and by its copy button; pasted into a shell, they take the task's cron line and
// units out and leave the rest.
TEST_F(OrdiniWebWindowTest, TheRemovalLinesAreTakenWholeByKeyboardOrByTheCopyButton) {
    MainWindow main;
    main.attachOperatorInterface();  // the program's own message boxes
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    for (const char* language : {"it", "en"}) {
        SCOPED_TRACE(language);
        gstrLanguage = QString::fromLatin1(language) == QLatin1String("it")
                           ? QStringLiteral("italian")
                           : QStringLiteral("english");
        execute(
            "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
            "(5, 'OrdiniWeb', 's', 'daily', 2.3, 2.3, '2024-04-13')");
        RemovalShell shell = RemovalShell::withTasks(db(), {5}, {5});

        QString byKeys;
        QString byButton;
        QString copyCaption;
        ModalScript script;
        script.then("frmLines", [&](QWidget& box) {
            saveScreen(box, "frmLines", QString::fromLatin1(language));
            QPlainTextEdit& lines = control<QPlainTextEdit>(box, "txtLines");
            QApplication::clipboard()->clear();
            QTest::keyClick(&lines, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&lines, Qt::Key_C, Qt::ControlModifier);
            byKeys = QApplication::clipboard()->text();
            QApplication::clipboard()->clear();
            QPushButton& copy = control<QPushButton>(box, "cmdCopy");
            copyCaption = copy.text();
            QTest::mouseClick(&copy, Qt::LeftButton, {}, copy.rect().center());
            byButton = QApplication::clipboard()->text();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        frmScheduler window(false, &main);
        clickFirstSync(window);
        press(window, "cmdDelete");
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u',').toStdString();
        EXPECT_EQ(copyCaption, QString::fromLatin1(language) == QLatin1String("it")
                                   ? QStringLiteral("&Copia le righe")
                                   : QStringLiteral("&Copy the lines"));
        EXPECT_EQ(byKeys, byButton);
        EXPECT_TRUE(byKeys.startsWith(QStringLiteral("crontab -l | "))) << byKeys.toStdString();
        shell.run(byKeys);
        EXPECT_EQ(shell.crontab(), shell.kept);
        EXPECT_FALSE(shell.hasUnits(shell.units[0]));
    }
}

// After a task whose next run is tomorrow, "Nuova attività" proposes today, and a task every
// hour from later today starts today.
TEST_F(OrdiniWebWindowTest, ANewTaskProposesToday) {
    setNow(QDate(2024, 4, 12), QTime(14, 26));
    frmScheduler window(false);
    clickFirstSync(window);
    saveDaily(window, "2.30");
    EXPECT_EQ(control<QDateEdit>(window, "DTPicker1").date(), QDate(2024, 4, 13))
        << "the saved task shows its next run";
    press(window, "cmdNew");
    EXPECT_EQ(control<QDateEdit>(window, "DTPicker1").date(), QDate(2024, 4, 12));
    EXPECT_EQ(control<QDateEdit>(window, "DTPicker2").date(), QDate(2024, 4, 12));
    press(window, "optDaily");
    QRadioButton& every = control<QRadioButton>(window, "optEvery");
    QTest::mouseClick(&every, Qt::LeftButton, {}, QPoint(8, every.height() / 2));
    typeOver(window, "txtStart", "16.45");
    typeOver(window, "txtEvery", "1");
    press(window, "cmdSave");
    EXPECT_EQ(scalar("SELECT SType || '|' || substr(NextDate, 1, 10) || '|' || "
                     "printf('%g', NextTime) FROM Scheduler ORDER BY Id DESC LIMIT 1"),
              "every|2024-04-12|16.45");
}

// Opened at the very minute of a daily task's run, the window leaves the run where it is: the
// companion program makes it.
TEST_F(OrdiniWebWindowTest, OpeningTheWindowAtTheMinuteOfARunLeavesTheRun) {
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
        "(1, 'OrdiniWeb', 's', 'daily', 2.3, 2.3, '2024-04-12')");
    const QString stored =
        "SELECT substr(NextDate, 1, 10) || '|' || printf('%g', NextTime) FROM Scheduler";
    setNow(QDate(2024, 4, 12), QTime(2, 30));
    {
        frmScheduler window(false);
        EXPECT_EQ(scalar(stored), "2024-04-12|2.3");
    }
    setNow(QDate(2024, 4, 12), QTime(2, 31));
    frmScheduler later(false);
    EXPECT_EQ(scalar(stored), "2024-04-13|2.3") << "a minute later the run is behind it";
}

// The lines box shows the lines of the task in view: a switch to the folder syncs, where no
// folder is chosen yet, leaves no sync's lines behind in it.
TEST_F(SchedulerWindowTest, ASwitchToFolderSyncsClearsTheLinesOfTheTaskLeft) {
    platform::saveSetting("Corvane", "Scheduler", "Program", scratchPath("manca/Pendrake"));
    execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
    execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Negozio', 'Sede')");
    execute(
        "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru) "
        "VALUES ('Articoli', 'Negozio', 0, 0, 0)");
    frmScheduler window(false);
    click(window, "optTables");
    QTreeWidget& tree = control<QTreeWidget>(window, "tvwTables");
    ASSERT_NE(tree.topLevelItem(0), nullptr);
    QTreeWidgetItem* sync = tree.topLevelItem(0)->child(0)->child(0);
    ASSERT_NE(sync, nullptr);
    tree.setCurrentItem(sync);
    emit tree.itemClicked(sync, 0);
    saveDailyTask(window, "2.30");
    const QPlainTextEdit& lines = control<QPlainTextEdit>(window, "txtJobLines");
    ASSERT_FALSE(lines.isHidden());
    ASSERT_TRUE(lines.toPlainText().contains("/Articoli/s"));
    click(window, "optFolders");
    EXPECT_TRUE(lines.isHidden()) << lines.toPlainText().toStdString();
    EXPECT_FALSE(lines.toPlainText().contains("/Articoli/s"));
}

TEST_F(SchedulerWindowTest, ASyncsTasksAreMadeAndDeletedFromTheTreeAndGroupCopiesAreLeftAlone) {
    execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
    execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Negozio', 'Sede')");
    execute(
        "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru) "
        "VALUES ('Articoli', 'Negozio', 0, 0, 0)");
    QStringList questions;
    QList<bool> answers{false};
    SetQuestionBoxForTesting([&](const QString& prompt, int) {
        questions.append(prompt);
        return answers.isEmpty() ? false : answers.takeFirst();
    });
    frmScheduler window(false);
    click(window, "optTables");
    QTreeWidget& tree = control<QTreeWidget>(window, "tvwTables");
    QTreeWidgetItem* group = tree.topLevelItem(0);
    ASSERT_NE(group, nullptr);
    QTreeWidgetItem* sync = group->child(0)->child(0);
    ASSERT_NE(sync, nullptr);

    tree.setCurrentItem(group);
    emit tree.itemClicked(group, 0);
    EXPECT_FALSE(control<QPushButton>(window, "cmdNew").isEnabled()) << "a group is no sync";

    tree.setCurrentItem(sync);
    emit tree.itemClicked(sync, 0);
    EXPECT_TRUE(control<QPushButton>(window, "cmdNew").isEnabled());
    click(window, "cmdNew");
    click(window, "optWhenStart");
    click(window, "cmdSave");
    EXPECT_EQ(row("Articoli"), "onstart|12.12|||12.12|2025-06-19|s");
    EXPECT_EQ(control<QComboBox>(window, "cboTasks").itemText(0), "Task1");

    click(window, "cmdDelete");
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "1") << "No keeps the task";
    // A task the companion program is running is left to it.
    execute("UPDATE Scheduler SET IsInExec = 1");
    ui.messages.clear();
    answers = {true};
    click(window, "cmdDelete");
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "1");
    EXPECT_EQ(messages(), QStringList({"Questa attività non può essere aggiornata perché adesso "
                                       "è in esecuzione!"}));
    execute("UPDATE Scheduler SET IsInExec = 0");
    answers = {true};
    click(window, "cmdDelete");
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "0");
    // The question names the task, which the chooser calls only "Task1".
    EXPECT_EQ(questions, QStringList(3,
                                     "Cancella questa attività?\r\n\r\n- Articoli: all'avvio "
                                     "della macchina"));

    // A copy of a custom group's task changes only with its group's task.
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
        "(7, 'orders', 'k', 'onstart', 12.12, 12.12, '2025-06-19'), "
        "(8, 'Articoli', 's', 'onstart', 12.12, 12.12, '2025-06-19')");
    execute("UPDATE Scheduler SET FatherId = 7 WHERE Id = 8");
    emit tree.itemClicked(sync, 0);
    ui.messages.clear();
    click(window, "cmdDelete");
    click(window, "cmdSave");
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages()[0].startsWith("This task can not be deleted"))
        << messages()[0].toStdString();
    EXPECT_TRUE(messages()[1].endsWith("'Custom sync' - orders")) << messages()[1].toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "2");
    SetQuestionBoxForTesting({});
}

TEST_F(SchedulerWindowTest, ASyncChosenInTheTreeTheWindowOpensWithGetsItsTask) {
    execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
    execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Ufficio', 'Sede')");
    execute(
        "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru) "
        "VALUES ('Clienti', 'Ufficio', 2, 0, 0)");
    setNow(QDate(2024, 4, 12), QTime(10, 15));
    frmScheduler window(false);
    // The operator goes straight to the tree shown, without touching the options above it.
    QTreeWidget& tree = control<QTreeWidget>(window, "tvwTables");
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* sync = tree.topLevelItem(0)->child(0)->child(0);
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(control<QRadioButton>(window, "optTables").isChecked());
    tree.setCurrentItem(sync);
    emit tree.itemClicked(sync, 0);
    saveDailyTask(window, "2.30");
    EXPECT_EQ(row("Clienti"), "daily|2.3|||2.3|2024-04-13|s");
    EXPECT_EQ(messages(), QStringList({"Operazione riuscita!"}));
}

// The arrow keys choose a sync or a folder sync in the lists as a click does.
TEST_F(SchedulerWindowTest, TheArrowKeysChooseAsAClickDoes) {
    execute("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')");
    execute("INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Ufficio', 'Sede')");
    execute(
        "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, WriteBack, TypeS, IsZiDuru) "
        "VALUES ('Clienti', 'Ufficio', 2, 0, 0)");
    frmScheduler window(false);
    window.show();
    window.activateWindow();
    QTreeWidget& tree = control<QTreeWidget>(window, "tvwTables");
    tree.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(tree.hasFocus());
    QTreeWidgetItem* group = tree.topLevelItem(0);
    ASSERT_NE(group, nullptr);
    tree.expandAll();
    tree.setCurrentItem(group);
    EXPECT_FALSE(control<QPushButton>(window, "cmdNew").isEnabled()) << "a group is no sync";
    const auto press = [&tree](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&tree, &down);
    };
    press(Qt::Key_Down);  // the data source
    EXPECT_FALSE(control<QPushButton>(window, "cmdNew").isEnabled());
    press(Qt::Key_Down);  // the sync
    ASSERT_EQ(tree.currentItem(), group->child(0)->child(0));
    EXPECT_TRUE(control<QPushButton>(window, "cmdNew").isEnabled());
    press(Qt::Key_Up);
    EXPECT_FALSE(control<QPushButton>(window, "cmdNew").isEnabled());
}

TEST_F(SchedulerWindowTest, TheMainWindowsCommandOpensAFreshSchedulerEachTime) {
    InstallSchedulerCommands();
    gblnSyncIdle = true;
    MainWindow main;
    QStringList offered;
    ModalScript script;
    for (int round = 0; round < 2; ++round) {
        script.then("frmScheduler", [&](QWidget& window) {
            offered.append(control<QRadioButton>(window, "optCustom").isHidden() ? "no" : "yes");
            click(window, "cmdClose");
        });
    }
    EXPECT_TRUE(main.uiMenuClick("kScheduler"));
    // Custom groups are offered as long as the main window offers its custom-sync menu.
    main.findChild<QMenu*>("kCustom")->menuAction()->setVisible(false);
    EXPECT_TRUE(main.uiMenuClick("kScheduler"));
    EXPECT_EQ(offered, QStringList({"yes", "no"}));
    EXPECT_TRUE(script.done());
}

}  // namespace
