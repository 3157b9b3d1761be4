// Deleting a group or a data source from its editor takes its syncs' scheduled tasks along:
// the question names them and the removal lines follow.

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/group_editor.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scoped_task_teller.h"
#include "tests/support/modal_script.h"
#include "tests/support/screens.h"

namespace {

using EditorDeletions = EditorsTest;

// Each editor's "Elimina", clicked on the group "Vendite" or its data source "Negozio", whose
// sync "articoli" has two tasks; the sync "clienti" of another group keeps its own. Pasted
// into a shell, the lines given take the deleted tasks' cron lines and units out and leave the
// other task's and the user's own.
TEST_F(EditorDeletions, TheQuestionNamesTheTasksThatGoAndTheirRemovalLinesFollow) {
    const ScopedTaskTeller teller;
    SetWebTableDeleteAnswerForTesting([] { return false; });
    const struct {
        const char* editor;
        // The whole interaction sits in the function, window included, so the editor is built
        // after the data has been laid out again and is gone before the results are checked.
        std::function<void()> deleteWithItsButton;
    } cases[] = {
        {"group",
         [] {
             frmGruppo editor;
             editor.setGruppo(QStringLiteral("Vendite"));
             editor.show();
             QTest::mouseClick(editor.cmdElimina, Qt::LeftButton);
         }},
        {"data source",
         [] {
             frmFonte editor;
             editor.show();
             editor.setFonteDati(QStringLiteral("Negozio"));
             QTest::mouseClick(editor.cmdElimina, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor);
        // The first case deletes what the second one needs, so each starts from empty tables. They
        // are cleared from the dependent rows upwards: tasks, syncs, sources, groups. The model is
        // then replaced, because the old one would still hold the deleted groups.
        for (const char* table : {"Scheduler", "PRG_Specifiche", "PRG_Fonti", "PRG_Gruppi"}) {
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        }
        gobjGruppi = std::make_unique<Gruppi>();
        // A second group with its own source and sync gives task 3 an owner that neither deletion
        // may touch.
        makeGroupWithSource(QStringLiteral("Sede"), QStringLiteral("Ufficio"));
        gobjGruppi->Item(QStringLiteral("Sede"))
            .FontiDati()
            .Item(QStringLiteral("Ufficio"))
            .Specifiche()
            .Crea(QStringLiteral("clienti"), QStringLiteral("Ufficio"),
                  QStringLiteral("SELECT * FROM Articoli"), 0, 1, 0, 0, false, false, false);
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
        addSync(QStringLiteral("articoli"));
        // Replaced once more so that the editor starts from the stored groups, sources and syncs,
        // not from the objects that have just created them.
        gobjGruppi = std::make_unique<Gruppi>();
        // The digits after the point in STime are minutes: 2.3 is shown in the question as 2.30,
        // half past two. For the 'onstart' row the question gives no time, only that it runs when
        // the machine starts.
        exec(QStringLiteral(
            "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
            "(1, 'articoli', 's', 'daily', 2.3, 2.3, '2026-03-06'), "
            "(2, 'articoli', 's', 'onstart', 12.12, 12.12, '2027-04-09'), "
            "(3, 'clienti', 's', 'daily', 4, 4, '2026-03-06')"));
        // The first list names the tasks set up in the shell, the second those that are to go.
        // This is why units 0 and 1 must be gone at the end, while unit 2 and the lines in kept
        // must remain.
        RemovalShell shell = RemovalShell::withTasks(*gcnnLocale, {1, 2, 3}, {1, 2});
        answers = {true};
        questions.clear();
        ui.messages.clear();
        c.deleteWithItsButton();

        ASSERT_EQ(questions.size(), 1);
        // Only the end is compared, since the opening words differ between deleting a group and
        // deleting a data source. Both must list the same two tasks.
        EXPECT_TRUE(questions[0].endsWith(
            QStringLiteral("\r\n\r\nVengono cancellate anche 2 attività pianificate:\r\n- "
                           "articoli: ogni giorno alle 2.30\r\n- articoli: all'avvio della "
                           "macchina")))
            << questions[0].toStdString();
        EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Scheduler")), QStringList{"3"});
        ASSERT_FALSE(ui.messages.isEmpty());
        // Other messages may come before it, so the notice is looked for in the last one.
        const QString notice = ui.messages.last();
        EXPECT_TRUE(notice.startsWith(
            QStringLiteral("Sono state cancellate anche 2 attività pianificate.")))
            << notice.toStdString();
        // The commands are taken out of the text shown to the user and then run, so a notice with
        // a wrong or missing line fails in the checks on the crontab and the units.
        shell.run(removalLinesOf(notice));
        EXPECT_EQ(shell.crontab(), shell.kept);
        EXPECT_FALSE(shell.hasUnits(shell.units[0]));
        EXPECT_FALSE(shell.hasUnits(shell.units[1]));
        EXPECT_TRUE(shell.hasUnits(shell.units[2]));
    }
}

// The questions as the operator sees them, in each language: the group's deletion naming its
// syncs' tasks, and Ok on an empty file. No leaves everything as it was.
TEST_F(EditorDeletions, TheQuestionsShowInBothLanguages) {
    const ScopedTaskTeller teller;
    // An empty function takes away the prepared answers, so a real message box opens for the
    // script below to read, save as a picture and close.
    SetQuestionBoxForTesting({});
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    addSync(QStringLiteral("articoli"));
    gobjGruppi = std::make_unique<Gruppi>();
    exec(QStringLiteral(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
        "(1, 'articoli', 's', 'weekly', 7.15, 7.15, '2026-03-06')"));
    // Fills in the weekly details: days 2 and 6 come out as Monday and Friday, and STime2 = 2 as
    // "every 2 weeks".
    exec(QStringLiteral("UPDATE Scheduler SET STime2 = 2, SMonthsDays = '2,6,'"));
    const QString empty = scratchPath(QStringLiteral("vuota.db"));
    QFile::remove(empty);
    QFile(empty).open(QIODevice::WriteOnly);
    const struct {
        const char* language;
        const char* screen;
        const char* task;
        const char* emptyFile;
    } cases[] = {
        {"italian", "it", "- articoli: Lunedì, Venerdì alle 7.15, ogni 2 settimane",
         "è vuoto, non è un database"},
        {"english", "en", "- articoli: Monday, Friday at 7.15, every 2 weeks",
         "is empty, not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = QString::fromLatin1(c.language);
        QStringList asked;
        ModalScript script;
        // The steps are queued in the order in which the boxes will open, the group's question
        // before the empty file's, and ahead of the clicks, which block while a box is up. form is
        // captured by value because the loop variable no longer exists when the step runs; the
        // other captures outlive the script's use.
        for (const char* form : {"frmGruppo_deleteTasks", "frmFonte_emptyFile"}) {
            script.then(QStringLiteral("QMessageBox"), [&, form](QWidget& box) {
                asked.append(static_cast<QMessageBox&>(box).text());
                saveScreen(box, QString::fromLatin1(form), QString::fromLatin1(c.screen));
                // Escape answers No here. The text and the picture are taken before it, while the
                // box is still open.
                QTest::keyClick(&box, Qt::Key_Escape);
            });
        }
        {
            frmGruppo editor;
            editor.setGruppo(QStringLiteral("Vendite"));
            editor.show();
            QTest::mouseClick(editor.cmdElimina, Qt::LeftButton);
        }
        {
            frmFonte editor;
            editor.show();
            editor.txtFonte->setText(QStringLiteral("Vuota"));
            editor.txtStringa->setPlainText(jetString(empty));
            QTest::mouseClick(editor.cmdOk, Qt::LeftButton);
        }
        // True only if both boxes appeared; without this a question that was never asked could
        // pass unnoticed.
        EXPECT_TRUE(script.done());
        ASSERT_EQ(asked.size(), 2);
        EXPECT_TRUE(asked[0].endsWith(QString::fromUtf8(c.task))) << asked[0].toStdString();
        EXPECT_TRUE(asked[1].contains(QString::fromUtf8(c.emptyFile))) << asked[1].toStdString();
    }
    // Checked after both languages. As No changes nothing, the same group, task and empty file
    // served the two passes, and the source "Vuota" was not saved in either.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM Scheduler")), QStringList{"1"});
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti")), QStringList{"Negozio"});
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

}  // namespace
