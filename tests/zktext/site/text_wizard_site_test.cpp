/*
 * Takes text syncs through the wizard with a real web database and a scratch folder of text files.
 * The fixture fills the web login globals, creates fresh web tables and a sync group; the tests
 * then fill in a wizard, finish or leave it, and check what was stored. Finished syncs are also
 * run through the program and their rows read back from the web. A wizard has to be loaded before
 * its grids are typed into, and shown before the visibility of its parts is checked.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTableWidget>

#include "corvane/model/specifiche.h"
#include "corvane/shared/config_queries.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "corvane/zktext/frm_zk_txt.h"
#include "tests/ecommerce/site/module_site_fixture.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scoped_task_teller.h"
#include "tests/support/modal_window.h"
#include "tests/support/screens.h"
#include "tests/zktext/text_sync_setup.h"

namespace {

// The account's web database 0 with the product's contacts and items tables, and the
// generic source of text syncs in the group "Web".
class TextWizardSite : public ModuleSiteTest {
  protected:
    TextWizardSite() : ModuleSiteTest(QStringLiteral("zk_text")) {}

    // A skip raised in the base SetUp returns from that function only, so the flag is tested here
    // before the account is used.
    void SetUp() override {
        ModuleSiteTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The login globals are filled before ReadDatabases is called; the tests later take the
        // wizard's database from GetWebDatabaseName(0).
        gstrWebAddress = address_;
        gstrWebAccount = account_;
        gstrWebPasswd = kPassword;
        gstrLanguage = QStringLiteral("italian");
        gblnAppRunning = true;
        ASSERT_TRUE(ReadDatabases(nullptr));
        // Dropping both tables first lets the create statements succeed on an account that an
        // earlier test has used. zk_contacts_syncseries is emptied rather than dropped, so it must
        // already exist.
        for (const char* statement :
             {"drop table if exists zk_contacts", "drop table if exists zk_items",
              "delete from zk_contacts_syncseries",
              "create table zk_contacts (c_id int not null primary key, c_name varchar(40), "
              "c_city varchar(30), c_serie varchar(10), c_gentype varchar(10), tsync1 "
              "varchar(20), SyncStatus char(1) not null default 'A') comment 'Contatti'",
              "create table zk_items (i_code varchar(10) not null primary key, i_desc "
              "varchar(40), i_price double, SyncStatus char(1) not null default 'A') comment "
              "'Articoli'"}) {
            web(QString::fromLatin1(statement));
        }
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        MakeTextSyncsGroup();
        folder_ = scratchPath(account_ + QStringLiteral("-files"));
        // The folder name depends only on the account, so it is emptied first to keep files of an
        // earlier run out of this one.
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
    }

    // Also runs after a skip or a failed assertion in SetUp, when previousModel_ may still be null
    // and there is nothing to put back. The groups are released before the earlier model returns
    // and before the base class tears down its part.
    void TearDown() override {
        gblnAppRunning = false;
        gobjGruppi.reset();
        if (previousModel_ != nullptr) {
            InstallConfigurationModel(previousModel_);
        }
        ModuleSiteTest::TearDown();
    }

    // Replaces the whole file, so a second call with the same name acts as a new export. A failed
    // ASSERT leaves only this helper, not the calling test.
    void writeFile(const QString& name, const QByteArray& text) {
        QFile file(folder_ + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Types `values` (column name -> cells from column 1 on) into the layout grid.
    static void type(QTableWidget* grid, const QMap<QString, QStringList>& values) {
        // Rows are found by the column name in cell 0. A name missing from the map gives an empty
        // list, so its cells keep their content. Cells are changed in place, so the grid must
        // already hold an item for each one.
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QStringList cells = values.value(grid->item(row, 0)->text());
            for (int i = 0; i < cells.size(); ++i) {
                grid->item(row, 1 + i)->setText(cells[i]);
            }
        }
    }

    // Name and switch form a single argument, such as /zk_contacts/s. The status is checked here,
    // with the program's output as failure text, so callers can ignore the result.
    int run(const QString& sync) {
        QString output;
        const int status = runProgram({u'/' + sync + QStringLiteral("/s")}, output);
        EXPECT_EQ(status, 0) << output.toStdString();
        return status;
    }

    ConfigurationModel* previousModel_ = nullptr;
    QString folder_;
};

TEST_F(TextWizardSite, DescribedFilesArriveOnTheWebWithTheirSeriesAndAChangedLineArrivesAsAChange) {
    MakeTextSync(QStringLiteral("zk_contacts"), {}, QStringLiteral("C"));
    MakeTextSync(QStringLiteral("zk_items"));
    writeFile(QStringLiteral("zk_contacts.txt"),
              "codice;nome;citta\r\n1;Rossi;Roma\r\n2;Bianchi;Milano\r\n");
    // Fixed positions count from 1 and include both ends: A001 fills 1-4, Penna with its five
    // spaces 5-14, and 1.5 starts at 15. The upper-case file name must still be found for the sync
    // zk_items.
    writeFile(QStringLiteral("ZK_ITEMS.TXT"), "A001Penna     1.5\r\nB002Quaderno  2.25\r\n");

    {
        frmZKTxt wizard;
        wizard.strFile = QStringLiteral("zk_contacts");
        wizard.strWebDatabase = GetWebDatabaseName(0);
        ASSERT_TRUE(wizard.load());
        ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
        // Qt reports a child as visible only once its window is shown, so show() has to come
        // before the isVisible checks.
        wizard.show();
        EXPECT_TRUE(wizard.fmSerie->isVisible());
        // The web table has seven columns; SyncStatus gets no row, which leaves six, with c_id in
        // row 0 and tsync1 in row 5.
        EXPECT_EQ(wizard.tdbgDelimited->rowCount(), 6);
        wizard.txtPath->setText(folder_);
        // The header names (codice, nome, citta) differ from the web columns, so the positions
        // typed below do the matching. Without this box the header line would count as data.
        wizard.chkColHeader->setChecked(true);
        wizard.chkCustom->setChecked(true);
        EXPECT_FALSE(wizard.cboDelimited->isEnabled());
        wizard.txtCustomSep->setText(QStringLiteral(";"));
        type(wizard.tdbgDelimited, {{"c_id", {"1"}}, {"c_name", {"2"}}, {"c_city", {"3"}}});
        // The web table's key is flagged and red; tsync1 is a link column, blue.
        EXPECT_EQ(wizard.tdbgDelimited->item(0, 4)->checkState(), Qt::Checked);
        EXPECT_EQ(wizard.tdbgDelimited->item(0, 0)->foreground().color(), QColor(255, 0, 0));
        EXPECT_EQ(wizard.tdbgDelimited->item(5, 0)->foreground().color(), QColor(0, 0, 255));
        // The file has no series column; the typed S9 is expected in c_serie of both web rows
        // after the run.
        wizard.txtSerie->setText(QStringLiteral("S9"));
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmZKTxt"), QStringLiteral("it")));
        wizard.cmdOk->click();
        ASSERT_FALSE(wizard.blnWasCancel) << ui.messages.join(u'|').toStdString();
    }
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral(
                               "Sync creata con successo! È possibile sincronizzarla dal menu "
                               "'ZK Sync'")});
    {
        // The language changes before the wizard is built, so that its screen is saved in English.
        // It goes back to Italian at the end of the block for the steps that follow.
        gstrLanguage = QStringLiteral("english");
        frmZKTxt wizard;
        wizard.strFile = QStringLiteral("zk_items");
        wizard.strWebDatabase = GetWebDatabaseName(0);
        ASSERT_TRUE(wizard.load());
        wizard.show();
        EXPECT_FALSE(wizard.fmSerie->isVisible());
        wizard.txtPath->setText(folder_);
        wizard.optColFixed->setChecked(true);
        EXPECT_TRUE(wizard.TdbGridFixed->isVisible());
        // Entry 1 is the point, as the re-opened wizard shows below; it matches the prices 1.5 and
        // 2.25 in the file.
        wizard.cboSep->setCurrentIndex(1);
        type(wizard.TdbGridFixed,
             {{"i_code", {"1", "4"}}, {"i_desc", {"5", "14"}}, {"i_price", {"15", "20"}}});
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmZKTxt"), QStringLiteral("en")));
        wizard.cmdOk->click();
        ASSERT_FALSE(wizard.blnWasCancel) << ui.messages.join(u'|').toStdString();
        gstrLanguage = QStringLiteral("italian");
    }

    run(QStringLiteral("zk_contacts"));
    run(QStringLiteral("zk_items"));
    EXPECT_EQ(web(QStringLiteral("select c_id, c_name, c_city, c_serie from zk_contacts order by "
                                 "c_id")),
              (QStringList{"1|Rossi|Roma|S9", "2|Bianchi|Milano|S9"}));
    // The padding of the fixed fields is gone: positions 5-14 held Penna and five spaces, and the
    // web gets Penna. The price range may end at 20 although the lines are shorter.
    EXPECT_EQ(web(QStringLiteral("select i_code, i_desc, i_price from zk_items order by i_code")),
              (QStringList{"A001|Penna|1.5", "B002|Quaderno|2.25"}));

    // Re-opened from the tree: the stored layout comes back and finishing keeps the tables.
    {
        frmZKTxt wizard;
        wizard.strFile = QStringLiteral("zk_items");
        // strWebDatabase is left unset here, so the name checked in lblDatabase has to come from
        // the stored sync.
        wizard.blnWasOPen = true;
        ASSERT_TRUE(wizard.load());
        wizard.show();
        EXPECT_TRUE(wizard.optColFixed->isChecked());
        EXPECT_TRUE(wizard.TdbGridFixed->isVisible());
        EXPECT_EQ(wizard.cboSep->currentText(), QStringLiteral("."));
        EXPECT_EQ(wizard.lblDatabase->text(), GetWebDatabaseName(0));
        QStringList shown;
        for (int row = 0; row < wizard.TdbGridFixed->rowCount(); ++row) {
            shown << wizard.TdbGridFixed->item(row, 0)->text() + u'|' +
                         wizard.TdbGridFixed->item(row, 1)->text() + u'|' +
                         wizard.TdbGridFixed->item(row, 2)->text();
        }
        EXPECT_EQ(shown, (QStringList{"i_code|1|4", "i_desc|5|14", "i_price|15|20"}));
        // The list still holds messages of the earlier wizards. It is cleared so that the check
        // after the click proves that finishing a re-opened sync gives no message.
        ui.messages.clear();
        wizard.cmdOk->click();
        EXPECT_FALSE(wizard.blnWasCancel) << ui.messages.join(u'|').toStdString();
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    // Both rows from the run above are still in the local table, so the second finish did not
    // build it anew.
    EXPECT_EQ(value(QStringLiteral("select count(*) from [zk_items]")), QStringLiteral("2"));

    writeFile(QStringLiteral("zk_contacts.txt"),
              "codice;nome;citta\r\n1;Rossi;Roma\r\n2;Bianchi;Torino\r\n");
    run(QStringLiteral("zk_contacts"));
    EXPECT_EQ(web(QStringLiteral("select c_id, c_city from zk_contacts order by c_id")),
              (QStringList{"1|Roma", "2|Torino"}));
}

TEST_F(TextWizardSite, ANewSyncLeftWithoutTerminaIsRemoved) {
    const struct {
        const char* how;
        std::function<void(QWidget&)> leave;
    } cases[] = {
        {"Annulla", [](QWidget& w) { w.findChild<QPushButton*>("cmdAnnulla")->click(); }},
        {"close box", [](QWidget& w) { w.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each pass needs a new sync, because leaving the wizard in the pass before has removed
        // it.
        MakeTextSync(QStringLiteral("zk_items"));
        // Set up before the call, since OpenTextSyncWizard returns only after the wizard has been
        // left.
        WhenModalShown(QStringLiteral("frmZKTxt"), c.leave);
        EXPECT_FALSE(OpenTextSyncWizard(nullptr, QStringLiteral("zk_items"), GetWebDatabaseName(0),
                                        false, {}));
        EXPECT_EQ(value(QStringLiteral("select count(*) from PRG_Specifiche")),
                  QStringLiteral("0"));
    }
}

// A new sync left unsaved under a name that has scheduled tasks: the question names them
// first; No keeps the sync and its tasks, Yes removes both and gives their removal lines.
TEST_F(TextWizardSite, ANewSyncLeftUnsavedUnderANameWithTasksAsksFirst) {
    const ScopedTaskTeller teller;
    QStringList questions;
    QList<bool> answers;
    // Answers are taken in turn, and No is given once they run out. An extra question is still
    // recorded, so the count check below catches it.
    SetQuestionBoxForTesting([&](const QString& prompt, int) {
        questions.append(prompt);
        return answers.isEmpty() ? false : answers.takeFirst();
    });
    // The question box refers to local variables, so it must be taken out before they go. The
    // guard is declared after them and therefore runs first, even when an ASSERT ends the test
    // early.
    const auto restore = qScopeGuard([] { SetQuestionBoxForTesting({}); });
    MakeTextSync(QStringLiteral("zk_items"));
    // The question has to word this row for the user: daily with time 2.3 becomes "ogni giorno
    // alle 2.30".
    ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
        "(7, 'zk_items', 's', 'daily', 2.3, 2.3, '2026-03-06')")));
    RemovalShell shell = RemovalShell::withTasks(*gcnnLocale, {7}, {7});
    // No must come first: it leaves sync and task in place for the second pass to ask about again.
    // After Yes there would be nothing left to open.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        answers = {yes};
        questions.clear();
        ui.messages.clear();
        WhenModalShown(QStringLiteral("frmZKTxt"),
                       [](QWidget& w) { w.findChild<QPushButton*>("cmdAnnulla")->click(); });
        EXPECT_FALSE(OpenTextSyncWizard(nullptr, QStringLiteral("zk_items"), GetWebDatabaseName(0),
                                        false, {}));
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QStringLiteral("La sync 'zk_items' non è stata salvata: "
                                               "eliminarla con le sue attività pianificate? No "
                                               "la lascia incompleta, e le sue attività "
                                               "falliranno a ogni esecuzione finché la sync non "
                                               "sarà completata nel suo editor.\r\n\r\nViene "
                                               "cancellata anche 1 "
                                               "attività pianificata:\r\n- zk_items: ogni "
                                               "giorno alle 2.30"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from PRG_Specifiche")),
                  yes ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from Scheduler")),
                  yes ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // Messages are cleared in each pass, so the last one belongs to the Yes pass and carries the
    // removal lines. Running them must take out the task's entries and leave the rest of the
    // crontab as it was.
    ASSERT_FALSE(ui.messages.isEmpty());
    shell.run(removalLinesOf(ui.messages.last()));
    EXPECT_EQ(shell.crontab(), shell.kept);
    EXPECT_FALSE(shell.hasUnits(shell.units[0]));
}

}  // namespace
