// Deleting a group or a data source from its editor takes its syncs' scheduled tasks along:
// the question names them and the removal lines follow.

#include <QPushButton>
#include <QTest>

#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/group_editor.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scoped_task_teller.h"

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
        for (const char* table : {"Scheduler", "PRG_Specifiche", "PRG_Fonti", "PRG_Gruppi"}) {
            exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        }
        gobjGruppi = std::make_unique<Gruppi>();
        makeGroupWithSource(QStringLiteral("Sede"), QStringLiteral("Ufficio"));
        gobjGruppi->Item(QStringLiteral("Sede"))
            .FontiDati()
            .Item(QStringLiteral("Ufficio"))
            .Specifiche()
            .Crea(QStringLiteral("clienti"), QStringLiteral("Ufficio"),
                  QStringLiteral("SELECT * FROM Articoli"), 0, 1, 0, 0, false, false, false);
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
        addSync(QStringLiteral("articoli"));
        gobjGruppi = std::make_unique<Gruppi>();
        exec(QStringLiteral(
            "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
            "(1, 'articoli', 's', 'daily', 2.3, 2.3, '2026-03-06'), "
            "(2, 'articoli', 's', 'onstart', 12.12, 12.12, '2027-04-09'), "
            "(3, 'clienti', 's', 'daily', 4, 4, '2026-03-06')"));
        RemovalShell shell = RemovalShell::withTasks(*gcnnLocale, {1, 2, 3}, {1, 2});
        answers = {true};
        questions.clear();
        ui.messages.clear();
        c.deleteWithItsButton();

        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].endsWith(
            QStringLiteral("\r\n\r\nVengono cancellate anche 2 attività pianificate:\r\n- "
                           "articoli: ogni giorno alle 2.30\r\n- articoli: all'avvio della "
                           "macchina")))
            << questions[0].toStdString();
        EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Scheduler")), QStringList{"3"});
        ASSERT_FALSE(ui.messages.isEmpty());
        const QString notice = ui.messages.last();
        EXPECT_TRUE(notice.startsWith(
            QStringLiteral("Sono state cancellate anche 2 attività pianificate.")))
            << notice.toStdString();
        shell.run(removalLinesOf(notice));
        EXPECT_EQ(shell.crontab(), shell.kept);
        EXPECT_FALSE(shell.hasUnits(shell.units[0]));
        EXPECT_FALSE(shell.hasUnits(shell.units[1]));
        EXPECT_TRUE(shell.hasUnits(shell.units[2]));
    }
}

}  // namespace
