/*
 * Drives the real sync editor window against a local configuration, a database file as source and
 * a web site. Each test opens the editor on a sync, works its controls as an operator would, and
 * then checks the window, the messages and questions, and what is left in the configuration and on
 * the web. SyncEditorWindow covers syncs that already exist, and NewSyncEditor adds the path of
 * one just created. The program's global state is shared by all tests, so the setup builds it in
 * order and the teardown takes it apart again.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTreeWidget>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/sync_editor_commands.h"
#include "corvane/editors/sync_reset_command.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/translation.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/tree_window.h"
#include "corvane/web/remote_sql.h"
#include "platform/settings/settings.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scoped_task_teller.h"
#include "tests/shell/runs/site_run_fixture.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"

namespace {

// The editor on the shared site configuration: group "Vendite", source "Negozio" (a database
// file with the table Articoli, and Listini, keyed by Listino and Codice and linked to Valute
// by Valuta), and the sync "Articoli" of the whole Articoli table, keyed by Codice.
class SyncEditorWindow : public SiteRunTest {
  protected:
    SyncEditorWindow() : SiteRunTest(QStringLiteral("sync_editor")) {}

    // Builds the state from the bottom up: site and configuration, source tables, the two local
    // connections, language and captions, the model, and last the groups that are read through it.
    void SetUp() override {
        SiteRunTest::SetUp();
        // A skip or fatal failure in the base setup only returns from that function. Without this
        // check the setup would go on with a site that is not there.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(configure());
        {
            // The inner block closes the source before any editor opens the same file. Valute and
            // its row come first because Listini refers to them, and the single row in Listini is
            // what the preview test later counts.
            auto source = open(scratchPath(QStringLiteral("negozio.db")));
            exec(*source, QStringLiteral("CREATE TABLE Valute (Sigla text(3) PRIMARY KEY)"));
            exec(*source, QStringLiteral("INSERT INTO Valute VALUES ('EUR')"));
            exec(*source, QStringLiteral(
                              "CREATE TABLE Listini (Listino text(5) NOT NULL, Codice text(10) "
                              "NOT NULL, Prezzo double, Valuta text(3) REFERENCES Valute (Sigla), "
                              "CONSTRAINT PRIMARIA PRIMARY KEY (Listino, Codice))"));
            exec(*source, QStringLiteral("INSERT INTO Listini VALUES ('L1', 'K1', 2.5, 'EUR')"));
        }
        gcnnLocale = open(locale_);
        QString error;
        ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
        gblnAppRunning = true;
        gblnSilentMode = false;
        gstrLanguage = QStringLiteral("italian");
        ApplyCaptionGlobals();
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        gobjGruppi = std::make_unique<Gruppi>();
        // Takes the place of the question box, which would otherwise wait for an operator. Each
        // question is recorded with its style and answered with the current value of answer_, so a
        // test sets answer_ before the click that asks.
        SetQuestionBoxForTesting([this](const QString& prompt, int style) {
            questions_.append(prompt);
            questionStyles_.append(style);
            return answer_;
        });
    }

    // This runs even when the setup stopped early, so it must cope with state that was never
    // built. The question box is removed first, since it refers to this object, and the groups go
    // before the model and the connections.
    void TearDown() override {
        SetQuestionBoxForTesting({});
        gobjGruppi.reset();
        // Null when the setup ended before the model was installed, in which case there is nothing
        // to put back.
        if (previousModel_ != nullptr) {
            InstallConfigurationModel(previousModel_);
        }
        CloseLocalConnections();
        gblnAppRunning = false;
        SiteRunTest::TearDown();
    }

    // Finds a control by its object name. A missing one is reported but null is still returned,
    // because a function with a result cannot use a fatal assertion.
    template <typename Widget>
    Widget* control(frmSpecifica& editor, const char* name) {
        auto* widget = editor.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Chooses an item of a list as the operator does.
    void choose(frmSpecifica& editor, const char* list, const QString& text) {
        auto* combo = control<QComboBox>(editor, list);
        const int position = combo->findText(text);
        ASSERT_GE(position, 0) << text.toStdString();
        // Setting the index in code does not send activated, which Qt keeps for a choice made by
        // the user. It is sent by hand so that the editor reacts as it does to an operator.
        combo->setCurrentIndex(position);
        emit combo->activated(position);
    }
    // Chooses by position, for lists whose texts change with the language.
    void choose(frmSpecifica& editor, const char* list, int position) {
        auto* combo = control<QComboBox>(editor, list);
        combo->setCurrentIndex(position);
        emit combo->activated(position);
    }

    // A click on a disabled button does nothing and gives no error, so the button is first
    // required to be enabled. The assertion ends only this helper; the calling test carries on.
    void click(frmSpecifica& editor, const char* button) {
        auto* widget = control<QPushButton>(editor, button);
        ASSERT_TRUE(widget->isEnabled()) << button;
        widget->click();
    }

    // Returns the ticked names in the order of the list on screen, so expected values must follow
    // that order and not the order of the key in the database.
    QStringList ticked(frmSpecifica& editor) {
        auto* list = control<QTreeWidget>(editor, "eleCampi");
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked) {
                names.append(list->topLevelItem(i)->text(0));
            }
        }
        return names;
    }

    // The node of the sync Articoli in the main window's tree, opened down to it and
    // selected; null when the tree does not hold it.
    static QTreeWidgetItem* articoliNode(MainWindow& window) {
        QTreeWidget* tree = window.treeWindow()->tree();
        QTreeWidgetItem* node = tree->topLevelItem(0);
        // Walks down one level for each name, starting from the first top item. The node reached
        // is also made current, which the Enter key test relies on.
        for (const QString& text :
             {QStringLiteral("Vendite"), QStringLiteral("Negozio"), QStringLiteral("Articoli")}) {
            node->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < node->childCount(); ++i) {
                if (node->child(i)->text(0) == text) {
                    next = node->child(i);
                }
            }
            if (next == nullptr) {
                ADD_FAILURE() << text.toStdString() << " is not in the tree";
                return nullptr;
            }
            node = next;
        }
        tree->setCurrentItem(node);
        return node;
    }

    // Opens an existing sync the way the configuration tree does.
    void openExisting(frmSpecifica& editor, const QString& name) {
        editor.setSpecifica(name);
        editor.setSyncOpen(true);
        // The text just loaded is noted as the last query accepted. Next compares against it, so
        // an untouched query raises no question about rebuilding the tables.
        editor.strLastSQLString = control<QPlainTextEdit>(editor, "txtSql")->toPlainText();
    }

    // Whether the web table exists: dropping it without IF EXISTS fails otherwise.
    bool webTableExists(const QString& table) {
        QString err;
        return Remote_DoSqlCmd(QStringLiteral("DROP TABLE `") + table + u'`', err, -1, -1, false,
                               true, 1);
    }

    QString row(const QString& sync, const QString& columns) {
        QSqlQuery query(gcnnLocale->Database());
        if (!query.exec(QStringLiteral("SELECT %1 FROM PRG_Specifiche WHERE ID_Oggetto = '%2'")
                            .arg(columns, sync)) ||
            !query.next()) {
            return QStringLiteral("<none>");
        }
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            values.append(query.value(i).toString());
        }
        return values.join(u'|');
    }

    ConfigurationModel* previousModel_ = nullptr;
    QStringList questions_;
    QList<int> questionStyles_;
    // Yes unless a test says otherwise.
    bool answer_ = true;
};

// Changes the table, kind, priority and row limit of a saved sync, goes through all three pages
// and finishes. It then opens the sync again in a second editor, to show that everything came back
// from the configuration and not from the first window.
TEST_F(SyncEditorWindow, AnExistingSyncGetsAnotherTableKeyAndKindAndReloadsAsSaved) {
    {
        frmSpecifica editor;
        openExisting(editor, QStringLiteral("Articoli"));
        EXPECT_EQ(control<QLineEdit>(editor, "txtSpecifica")->text(), QStringLiteral("Articoli"));
        EXPECT_EQ(control<QComboBox>(editor, "cboTabelle")->currentText(),
                  QStringLiteral("Articoli"));
        EXPECT_EQ(ticked(editor), QStringList{QStringLiteral("Codice")});
        EXPECT_TRUE(saveScreen(editor, QStringLiteral("frmSpecifica"), QStringLiteral("it")));

        choose(editor, "cboTabelle", QStringLiteral("Listini"));
        // Choosing a table replaces the query with one that names each column, quoted with the
        // marks of this source, here double quotes.
        EXPECT_EQ(
            control<QPlainTextEdit>(editor, "txtSql")->toPlainText(),
            QStringLiteral(
                "SELECT \"Listino\",  \"Codice\",  \"Prezzo\",  \"Valuta\" FROM \"Listini\""));
        choose(editor, "cboType", 2);
        choose(editor, "cboPriorita", 1);
        control<QLineEdit>(editor, "txtRighe")->setText(QStringLiteral("50"));
        click(editor, "cmdAvanti");
        // The changed query rebuilds the web table, which the operator agreed to.
        EXPECT_EQ(questions_.size(), 1);
        ASSERT_EQ(editor.page(), frmSpecifica::kKey) << ui_.messages.join(u'\n').toStdString();
        // The ticks now come from the key of Listini, declared as Listino and Codice. The list
        // shows Codice first, so the expected order differs from both the declaration and the
        // query.
        EXPECT_EQ(ticked(editor),
                  (QStringList{QStringLiteral("Codice"), QStringLiteral("Listino")}));
        EXPECT_TRUE(saveScreen(editor, QStringLiteral("frmSpecifica_key"), QStringLiteral("it")));
        // The preview shows the rows the query reads.
        click(editor, "cmdAvanti");
        ASSERT_EQ(editor.page(), frmSpecifica::kData);
        // Listini was given exactly one row in the setup.
        EXPECT_EQ(control<QLineEdit>(editor, "txtNumeroRecord")->text(), QStringLiteral("1"));
        EXPECT_TRUE(saveScreen(editor, QStringLiteral("frmSpecifica_data"), QStringLiteral("it")));

        click(editor, "cmdOk");
        EXPECT_EQ(editor.result(), QDialog::Accepted) << ui_.messages.join(u'\n').toStdString();
        // No success message for a sync that already existed.
        EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
    }
    EXPECT_EQ(row(QStringLiteral("Articoli"), QStringLiteral("WriteBack, Priorità, MaxRighe")),
              QStringLiteral("2|1|50"));

    // New groups make the second editor read the sync from the database. The old ones could still
    // hold the objects the first editor changed.
    gobjGruppi = std::make_unique<Gruppi>();
    frmSpecifica reloaded;
    openExisting(reloaded, QStringLiteral("Articoli"));
    EXPECT_EQ(control<QPlainTextEdit>(reloaded, "txtSql")->toPlainText(),
              QStringLiteral(
                  "SELECT \"Listino\",  \"Codice\",  \"Prezzo\",  \"Valuta\" FROM \"Listini\""));
    EXPECT_EQ(control<QComboBox>(reloaded, "cboTabelle")->currentText(), QStringLiteral("Listini"));
    EXPECT_EQ(control<QComboBox>(reloaded, "cboType")->currentIndex(), 2);
    EXPECT_EQ(control<QComboBox>(reloaded, "cboPriorita")->currentIndex(), 1);
    EXPECT_EQ(control<QLineEdit>(reloaded, "txtRighe")->text(), QStringLiteral("50"));
    EXPECT_EQ(ticked(reloaded), (QStringList{QStringLiteral("Codice"), QStringLiteral("Listino")}));
    // The unchanged query goes to the key page without asking again.
    click(reloaded, "cmdAvanti");
    EXPECT_EQ(reloaded.page(), frmSpecifica::kKey);
    // Still the one question from the first editor.
    EXPECT_EQ(questions_.size(), 1);
}

// The typed query reads Listini without Valuta, which refers to Valute. Kind 1 writes back, so
// Next is refused, the window stays on the first page and the kind drops to 0, which only
// publishes and needs no such column.
TEST_F(SyncEditorWindow, AWriteBackWithoutTheForeignKeyColumnFallsBackToPublishing) {
    frmSpecifica editor;
    openExisting(editor, QStringLiteral("Articoli"));
    choose(editor, "cboType", 1);
    control<QPlainTextEdit>(editor, "txtSql")
        ->setPlainText(QStringLiteral("SELECT Listino, Codice, Prezzo FROM Listini"));
    click(editor, "cmdAvanti");
    EXPECT_EQ(editor.page(), frmSpecifica::kGeneral);
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages[0].endsWith(QStringLiteral("Valuta (foreign key)")))
        << ui_.messages[0].toStdString();
    EXPECT_EQ(control<QComboBox>(editor, "cboType")->currentIndex(), 0);
}

// Answers No and then Yes to the same button. No must leave the row in place; Yes removes the row
// and the local copy, while the table on the web stays.
TEST_F(SyncEditorWindow, DeleteKeepsTheWebTableAndNoLeavesTheSync) {
    // The name is read now, because the sync object can no longer be looked up once the sync is
    // deleted.
    const QString web = gobjGruppi->Item(QStringLiteral("Vendite"))
                            .FontiDati()
                            .Item(QStringLiteral("Negozio"))
                            .Specifiche()
                            .Item(QStringLiteral("Articoli"))
                            ->WebTableName();
    {
        frmSpecifica editor;
        openExisting(editor, QStringLiteral("Articoli"));
        answer_ = false;
        click(editor, "cmdElimina");
        EXPECT_EQ(row(QStringLiteral("Articoli"), QStringLiteral("COD_Fonte")),
                  QStringLiteral("Negozio"));
        answer_ = true;
        click(editor, "cmdElimina");
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    EXPECT_EQ(row(QStringLiteral("Articoli"), QStringLiteral("COD_Fonte")),
              QStringLiteral("<none>"));
    EXPECT_FALSE(platform::jet::tableExists(gcnnLocale->Database(), QStringLiteral("Articoli")));
    // This check also drops the web table, so nothing is left on the site for the next test.
    EXPECT_TRUE(webTableExists(web));
    // One sync goes: the question names it, with the question's icon.
    EXPECT_EQ(questions_, QStringList(2, QStringLiteral("Eliminare la sync 'Articoli'?")));
    EXPECT_EQ(questionStyles_, QList<int>({32 + 256, 32 + 256}));
}

// Deleting a sync with a scheduled task from its editor says so first and then gives the
// lines that take the task's lines out of cron and systemd.
TEST_F(SyncEditorWindow, DeletingASyncWithATaskGivesItsRemovalLines) {
    const ScopedTaskTeller teller;
    // The time 2.3 stands for 2.30, half past two, as the question's text "alle 2.30" shows. It is
    // not a decimal fraction of an hour.
    ASSERT_TRUE(gcnnLocale->Execute(
        QStringLiteral("INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) "
                       "VALUES (8, 'Articoli', 's', 'daily', 2.3, 2.3, '2026-03-06')")));
    // Read while the row is still there: the name of its systemd unit is needed after the
    // deletion, to recognise the removal line.
    const auto task = schedule_table::readTask(*gcnnLocale, 8);
    ASSERT_TRUE(task);
    {
        frmSpecifica editor;
        openExisting(editor, QStringLiteral("Articoli"));
        answer_ = true;
        click(editor, "cmdElimina");
    }
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].endsWith(
        QStringLiteral("\r\n\r\nViene cancellata anche 1 attività pianificata:\r\n- Articoli: "
                       "ogni giorno alle 2.30")))
        << questions_[0].toStdString();
    ASSERT_EQ(ui_.messages.size(), 1);
    // The message is split into lines and one whole line has to match. The line filters the
    // crontab on the unit name at the end of a line, so that entries of other tasks stay.
    EXPECT_TRUE(ui_.messages[0].split(u'\n').contains(QStringLiteral("crontab -l | grep -v ' # ") +
                                                      SystemdUnitName(*task) +
                                                      QStringLiteral("$' | crontab -")))
        << ui_.messages[0].toStdString();
    EXPECT_EQ(row(QStringLiteral("Articoli"), QStringLiteral("COD_Fonte")),
              QStringLiteral("<none>"));
}

// The reset command resets the sync's own web table, or its parent's when it has one, on
// the sync's web database (the engine's reset stands in here).
TEST_F(SyncEditorWindow, ResetStartsTheSyncOrItsParentAgain) {
    // Static so that the lambda can use the list without capturing it, which lets it serve as a
    // plain function pointer. It outlives the test, hence the clear for a repeated run.
    static QStringList resets;
    resets.clear();
    SetSyncResetCommand([](short database, const QString& table) {
        resets << QString::number(database) + u'|' + table;
    });
    // An empty parent makes the reset act on the sync's own table, and "Padre" makes it act on
    // that table instead. The groups are built again in each round so that the editor sees the
    // parent just written.
    for (const char* parent : {"", "Padre"}) {
        exec(*gcnnLocale, QStringLiteral("UPDATE PRG_Specifiche SET Id_OggettoParent = '%1' WHERE "
                                         "ID_Oggetto = 'Articoli'")
                              .arg(QLatin1String(parent)));
        gobjGruppi = std::make_unique<Gruppi>();
        frmSpecifica editor;
        openExisting(editor, QStringLiteral("Articoli"));
        click(editor, "cmdReSync");
    }
    // With no command installed the button must be disabled, which the last lines check. It also
    // keeps the lambda from staying installed for later tests.
    SetSyncResetCommand(nullptr);
    const QString database = row(QStringLiteral("Articoli"), QStringLiteral("SyncDatabase"));
    EXPECT_EQ(resets, (QStringList{database + QStringLiteral("|Articoli"),
                                   database + QStringLiteral("|Padre")}));
    frmSpecifica editor;
    openExisting(editor, QStringLiteral("Articoli"));
    EXPECT_FALSE(control<QPushButton>(editor, "cmdReSync")->isEnabled());
}

// Verify rebuilds the tables even when the query has not changed, so it asks first. The key of the
// local copy is compared after a No and after a Yes, because a rebuild that lost it would leave a
// sync that cannot run.
TEST_F(SyncEditorWindow, VerifyingAnExistingSyncAsksBeforeItRebuildsTheTables) {
    frmSpecifica editor;
    openExisting(editor, QStringLiteral("Articoli"));
    // Gives an empty list both when the table is missing and when it has no key, so either one
    // fails the comparison.
    auto keyOfLocalCopy = [] {
        const auto table =
            platform::jet::describeTable(gcnnLocale->Database(), QStringLiteral("Articoli"));
        return table && table->primaryKey ? table->primaryKey->columns : QStringList();
    };
    answer_ = false;
    click(editor, "cmdVerifica");
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].startsWith(QStringLiteral("Attenzione! La query")));
    EXPECT_EQ(keyOfLocalCopy(), QStringList{QStringLiteral("Codice")});
    answer_ = true;
    click(editor, "cmdVerifica");
    EXPECT_EQ(questions_.size(), 2);
    // The rebuilt tables keep the sync's key, ticked: a sync saved or left so still runs.
    EXPECT_EQ(keyOfLocalCopy(), QStringList{QStringLiteral("Codice")});
    EXPECT_EQ(ticked(editor), QStringList{QStringLiteral("Codice")});
    EXPECT_EQ(control<QLineEdit>(editor, "txtNumeroRecord")->text(), QStringLiteral("20"));
}

// The web's changes not yet written back go with the web table: the questions of Verify and
// of Next with a changed query say how many, counted in the letters of the site's version (a
// web application marks a new row, an edit, a deletion "B", "V", "E" on a site of version 5,
// where the older "A", "U", "D" count too; only "A", "U", "D" on an older one).
TEST_F(SyncEditorWindow, TheRebuildQuestionSaysHowManyWebChangesAreLost) {
    QString err;
    // The table may or may not exist on the site already, so it is made only if missing and then
    // emptied. The counts below need exactly these nine rows.
    ASSERT_TRUE(Remote_DoSqlCmd(QStringLiteral("CREATE TABLE IF NOT EXISTS `Articoli` (Codice "
                                               "varchar(10), SyncStatus char(1))"),
                                err, -1, -1, false, true, 1))
        << err.toStdString();
    ASSERT_TRUE(
        Remote_DoSqlCmd(QStringLiteral("DELETE FROM `Articoli`"), err, -1, -1, false, true, 1))
        << err.toStdString();
    ASSERT_TRUE(Remote_DoSqlCmd(QStringLiteral("INSERT INTO `Articoli` (Codice, SyncStatus) "
                                               "VALUES ('A1', 'S'), ('A2', 'U'), ('A3', 'A'), "
                                               "('A4', 'D'), ('A5', 'S'), ('A6', 'B'), "
                                               "('A7', 'V'), ('A8', 'V'), ('A9', 'E')"),
                                err, -1, -1, false, true, 1))
        << err.toStdString();
    // Of the nine rows two are "S" and not counted. The others are U, A, D, B, V, V and E, which
    // makes 7 on a version 5 site. On version 4 only U, A and D count, which makes 3.
    const struct {
        const char* site;    // the address's version prefix
        const char* button;  // Verify of the sync's query, or Next with a changed one
        const char* lost;
    } cases[] = {
        {"/v5", "cmdVerifica", "7"},
        {"/v5", "cmdAvanti", "7"},
        {"/v4", "cmdVerifica", "3"},
        {"/v4", "cmdAvanti", "3"},
    };
    // The answer is No throughout, so the web table survives each case and the next one counts the
    // same rows.
    answer_ = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.site) + ' ' + c.button);
        // The address with its version is set before the groups and the editor are made, so that
        // both work with the version of this case.
        gstrWebAddress = address_ + QLatin1String(c.site);
        gobjGruppi = std::make_unique<Gruppi>();
        questions_.clear();
        frmSpecifica editor;
        openExisting(editor, QStringLiteral("Articoli"));
        // Next asks only when the query has changed, so this case needs a different text. Verify
        // asks in any case.
        if (QLatin1String(c.button) == QLatin1String("cmdAvanti")) {
            control<QPlainTextEdit>(editor, "txtSql")
                ->setPlainText(QStringLiteral("SELECT Codice, Nome FROM Articoli"));
        }
        click(editor, c.button);
        ASSERT_EQ(questions_.size(), 1);
        EXPECT_TRUE(questions_[0].endsWith(
            QStringLiteral("sicuro di volere questa cosa?\r\nCon la tabella web si perdono le "
                           "modifiche fatte sul web e non ancora scritte nella fonte dati: ") +
            QLatin1String(c.lost) + u'.'))
            << questions_[0].toStdString();
    }
}

// The check accepts only a query that reads. The UPDATE has to be turned away without being run,
// an unknown table is reported as an invalid query, and a column whose alias contains a quotation
// mark is refused by name.
TEST_F(SyncEditorWindow, CheckingAQueryNeverChangesTheSource) {
    frmSpecifica editor;
    openExisting(editor, QStringLiteral("Articoli"));
    auto* query = control<QPlainTextEdit>(editor, "txtSql");
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT * FROM Articoli", "La query è valida!"},
        {"UPDATE Articoli SET Prezzo = 0",
         "Query invalida!\r\nSi può controllare solo una SELECT."},
        {"SELECT * FROM Nessuna", "Query invalida!\r\n"},
        {"SELECT Codice, Prezzo AS [p\"q] FROM Articoli",
         "Il nome della colonna p\"q non può contenere: \" !"},
    };
    for (const auto& [text, message] : cases) {
        ui_.messages.clear();
        query->setPlainText(QString::fromUtf8(text));
        click(editor, "cmdCheckQ");
        ASSERT_EQ(ui_.messages.size(), 1) << text;
        EXPECT_TRUE(ui_.messages[0].startsWith(QString::fromUtf8(message)))
            << ui_.messages[0].toStdString();
    }
    // Looks at the source through a new connection: had the UPDATE run, rows with a price of 0
    // would be found.
    auto source = open(scratchPath(QStringLiteral("negozio.db")));
    QSqlQuery prices(source->Database());
    ASSERT_TRUE(prices.exec(QStringLiteral("SELECT COUNT(*) FROM Articoli WHERE Prezzo = 0")));
    ASSERT_TRUE(prices.next());
    EXPECT_EQ(prices.value(0).toInt(), 0);
}

TEST_F(SyncEditorWindow, TheFieldChooserWritesTheQueryOfTheTickedColumns) {
    frmSpecifica editor;
    openExisting(editor, QStringLiteral("Articoli"));
    auto* query = control<QPlainTextEdit>(editor, "txtSql");
    // Closing the chooser without a change of ticks leaves the query as it was.
    QTimer::singleShot(0, [] {
        if (QWidget* chooser = QApplication::activeModalWidget()) {
            chooser->close();
        }
    });
    click(editor, "cmdSelezionaCampi");
    EXPECT_EQ(query->toPlainText(), QStringLiteral("SELECT * FROM Articoli"));
    QTimer::singleShot(0, [] {
        QWidget* chooser = QApplication::activeModalWidget();
        if (chooser == nullptr || chooser->objectName() != QLatin1String("frmElencoCampi")) {
            return;
        }
        auto* list = chooser->findChild<QTreeWidget*>(QStringLiteral("eleCampi"));
        // All the columns start ticked, so removing Prezzo leaves Codice and Nome. Both names can
        // stand bare, and so can the table, which is why the new query has no marks.
        list->findItems(QStringLiteral("Prezzo"), Qt::MatchExactly)[0]->setCheckState(
            0, Qt::Unchecked);
        chooser->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    });
    click(editor, "cmdSelezionaCampi");
    EXPECT_EQ(query->toPlainText(), QStringLiteral("SELECT Codice,Nome FROM Articoli"));
}

// The tree's double-click opens the editor on the node's sync; Cancel on an existing sync
// removes nothing.
TEST_F(SyncEditorWindow, TheTreeOpensTheEditorOfASync) {
    // A static initialiser runs once in a process, so repeating the test does not install the
    // commands again.
    static const bool installed = [] {
        InstallSyncEditorCommands();
        return true;
    }();
    ASSERT_TRUE(installed);
    gblnSyncIdle = true;
    MainWindow window;
    QTreeWidgetItem* node = articoliNode(window);
    ASSERT_NE(node, nullptr);
    QString shownQuery;
    // Set before the call below, which stays inside the modal editor until it is closed. The timer
    // reads the query and presses Cancel, and so lets openEditor return.
    QTimer::singleShot(0, [&shownQuery] {
        QWidget* editor = QApplication::activeModalWidget();
        if (editor == nullptr || editor->objectName() != QLatin1String("frmSpecifica")) {
            return;
        }
        shownQuery = editor->findChild<QPlainTextEdit*>(QStringLiteral("txtSql"))->toPlainText();
        editor->findChild<QPushButton*>(QStringLiteral("cmdAnnulla"))->click();
    });
    EXPECT_TRUE(window.openEditor(node));
    EXPECT_EQ(shownQuery, QStringLiteral("SELECT * FROM Articoli"));
    EXPECT_EQ(row(QStringLiteral("Articoli"), QStringLiteral("COD_Fonte")),
              QStringLiteral("Negozio"));
}

// A sync another program deleted after the tree was filled: its node opens nothing and says
// nothing, whichever kind of sync the node showed.
TEST_F(SyncEditorWindow, ASyncDeletedAfterTheTreeWasFilledOpensNothing) {
    static const bool installed = [] {
        InstallSyncEditorCommands();
        return true;
    }();
    ASSERT_TRUE(installed);
    gblnSyncIdle = true;
    // TypeS 1 is an e-commerce sync, as the test further down uses it, and 0 an ordinary one. The
    // two show as different nodes, and both have to cope with a missing row.
    for (const char* typeS : {"0", "1"}) {
        SCOPED_TRACE(typeS);
        {
            QSqlQuery query(gcnnLocale->Database());
            ASSERT_TRUE(query.exec(QStringLiteral("UPDATE PRG_Specifiche SET TypeS = %1 WHERE "
                                                  "ID_Oggetto = 'Articoli'")
                                       .arg(QLatin1String(typeS))))
                << query.lastError().text().toStdString();
        }
        // The tree is filled while the row still exists. The row is deleted only afterwards, which
        // leaves the node pointing at nothing.
        MainWindow window;
        QTreeWidgetItem* node = articoliNode(window);
        ASSERT_NE(node, nullptr);
        // The row is kept aside and put back at the end, since the next round updates it again. A
        // temporary table belongs to its connection, so all these statements go through the same
        // one.
        QSqlQuery saved(gcnnLocale->Database());
        ASSERT_TRUE(
            saved.exec(QStringLiteral("CREATE TEMP TABLE kept AS SELECT * FROM "
                                      "PRG_Specifiche WHERE ID_Oggetto = 'Articoli'")));
        ASSERT_TRUE(
            saved.exec(QStringLiteral("DELETE FROM PRG_Specifiche WHERE ID_Oggetto = 'Articoli'")));
        QStringList modals;
        // Notes and closes any modal window. Without it an unexpected box would hold up the test
        // instead of failing it. When nothing opens, the list stays empty.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&modals] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modals.append(modal->objectName());
                modal->close();
            }
        });
        watcher.start(10);
        ui_.messages.clear();
        window.openEditor(node);
        watcher.stop();
        EXPECT_TRUE(modals.isEmpty()) << modals.join(u' ').toStdString();
        EXPECT_TRUE(ui_.messages.isEmpty()) << ui_.messages.join(u'\n').toStdString();
        ASSERT_TRUE(saved.exec(QStringLiteral("INSERT INTO PRG_Specifiche SELECT * FROM kept")));
        ASSERT_TRUE(saved.exec(QStringLiteral("DROP TABLE kept")));
    }
}

// An e-commerce sync opens, by Enter or a double click on its node, in the same editor
// captioned as one, in the session's language. Whatever modal window comes up is recorded and
// closed, so that a box the editor raises first fails the test instead of waiting for ever.
TEST_F(SyncEditorWindow, AnECommerceSyncOpensCaptionedAsOne) {
    static const bool installed = [] {
        InstallSyncEditorCommands();
        return true;
    }();
    ASSERT_TRUE(installed);
    {
        QSqlQuery query(gcnnLocale->Database());
        ASSERT_TRUE(
            query.exec(QStringLiteral("UPDATE PRG_Specifiche SET TypeS = 1, GroupNr = 'orders' "
                                      "WHERE ID_Oggetto = 'Articoli'")))
            << query.lastError().text().toStdString();
    }
    gblnSyncIdle = true;
    enum class Gesture { kEnter, kDoubleClick };
    struct Case {
        const char* language;
        Gesture gesture;
        const char* caption;
    } cases[] = {
        {"italian", Gesture::kEnter, "Sync E-Business"},
        {"italian", Gesture::kDoubleClick, "Sync E-Business"},
        {"english", Gesture::kEnter, "E-Business Sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) +
                     (c.gesture == Gesture::kEnter ? " Enter" : " double click"));
        // The language and captions are set before the window is built, because its texts are
        // taken from them.
        gstrLanguage = QString::fromLatin1(c.language);
        ApplyCaptionGlobals();
        MainWindow window;
        window.show();
        QTreeWidget* tree = window.treeWindow()->tree();
        QTreeWidgetItem* node = articoliNode(window);
        ASSERT_NE(node, nullptr);
        // Confirms that the tree has marked the node as an e-commerce sync. An ordinary node would
        // open the editor too, but with the other caption.
        ASSERT_EQ(node->data(0, Qt::UserRole).toString(), QStringLiteral("SpeE"));
        // The node must be visible and laid out before its rectangle is read, or the double click
        // would land in the wrong place.
        tree->scrollToItem(node);
        QApplication::processEvents();

        QStringList modals;
        QString shownQuery;
        QTimer watcher;
        int rounds = 0;
        // The editor is recorded by its caption alone and closed with Cancel. Any other window is
        // recorded as name and title, so it can never match the expected list. After more than 200
        // rounds of 10 ms with nothing open, about two seconds, the watcher stops itself.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                if (++rounds > 200) {
                    watcher.stop();
                }
                return;
            }
            if (modal->objectName() == QLatin1String("frmSpecifica")) {
                modals.append(modal->windowTitle());
                shownQuery =
                    modal->findChild<QPlainTextEdit*>(QStringLiteral("txtSql"))->toPlainText();
                modal->findChild<QPushButton*>(QStringLiteral("cmdAnnulla"))->click();
            } else {
                modals.append(modal->objectName() + u':' + modal->windowTitle());
                modal->close();
            }
        });
        watcher.start(10);
        if (c.gesture == Gesture::kEnter) {
            // The event is delivered at once, and the call comes back only when the editor it
            // opened has closed. The checks can therefore follow directly.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(tree, &enter);
        } else {
            // A tree receives mouse events on its viewport, and the item's rectangle is in
            // viewport coordinates. Press, release and double click are sent in the order Qt
            // delivers them for a real gesture.
            const QPoint at = tree->visualItemRect(node).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &release);
            QMouseEvent twice(QEvent::MouseButtonDblClick, at, tree->viewport()->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &twice);
        }
        watcher.stop();
        // Exactly one window, with the right caption: a box raised before the editor would add an
        // entry.
        EXPECT_EQ(modals, QStringList{QString::fromUtf8(c.caption)});
        EXPECT_EQ(shownQuery, QStringLiteral("SELECT * FROM Articoli"));
        EXPECT_EQ(row(QStringLiteral("Articoli"), QStringLiteral("COD_Fonte")),
                  QStringLiteral("Negozio"));
    }
    EXPECT_EQ(ui_.messages, QStringList());
}

// Adds the start of a sync's life. The row exists with a placeholder query, but the sync has not
// been saved, so Cancel must undo it and Finish must complete it. Call createAndOpen inside
// ASSERT_NO_FATAL_FAILURE, since its assertions would otherwise end only the helper.
class NewSyncEditor : public SyncEditorWindow {
  protected:
    // The row the new-sync wizard leaves, then the editor it opens.
    void createAndOpen(frmSpecifica& editor) {
        // A web table left by an earlier test would be one the site already uses.
        QString err;
        ASSERT_TRUE(Remote_DoSqlCmd(QStringLiteral("DROP TABLE IF EXISTS `Nuova`"), err, -1, -1,
                                    false, true, 1))
            << err.toStdString();
        gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Item(QStringLiteral("Negozio"))
            .Specifiche()
            .Crea(QStringLiteral("Nuova"), QStringLiteral("Negozio"),
                  QStringLiteral("SELECT * FROM ..."), 0, 1, 100, 0, false, false, false);
        // Opened without setSyncOpen, unlike an existing sync, so the editor goes on treating it
        // as one that is not yet saved.
        editor.setSpecifica(QStringLiteral("Nuova"));
        choose(editor, "cboTabelle", QStringLiteral("Articoli"));
        click(editor, "cmdAvanti");
        ASSERT_EQ(editor.page(), frmSpecifica::kKey) << ui_.messages.join(u'\n').toStdString();
        // A new sync's web table is made by Finish: Next leaves the web alone.
        ASSERT_FALSE(webTableExists(QStringLiteral("Nuova")));
        // Back and then Next again: a second pass from the first page has to reach the key page
        // just as the first did.
        editor.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
        ASSERT_EQ(editor.page(), frmSpecifica::kGeneral);
        click(editor, "cmdAvanti");
        ASSERT_EQ(editor.page(), frmSpecifica::kKey);
    }
};

// By this point Next has been passed twice, so local tables may exist besides the row. Cancel has
// to remove the row, the local copy and its "Sync_" companion, and must not have made anything on
// the web.
TEST_F(NewSyncEditor, CancelTakesBackTheRowAndEveryTable) {
    {
        frmSpecifica editor;
        ASSERT_NO_FATAL_FAILURE(createAndOpen(editor));
        click(editor, "cmdAnnulla");
        EXPECT_EQ(editor.result(), QDialog::Rejected);
    }
    EXPECT_EQ(row(QStringLiteral("Nuova"), QStringLiteral("COD_Fonte")), QStringLiteral("<none>"));
    EXPECT_FALSE(platform::jet::tableExists(gcnnLocale->Database(), QStringLiteral("Nuova")));
    EXPECT_FALSE(platform::jet::tableExists(gcnnLocale->Database(), QStringLiteral("Sync_Nuova")));
    EXPECT_FALSE(webTableExists(QStringLiteral("Nuova")));
}

// A new sync cancelled under a name that has scheduled tasks: the question names them first;
// No keeps the sync and its tasks, Yes takes both back and gives the tasks' removal lines.
TEST_F(NewSyncEditor, ACancelUnderANameWithTasksAsksFirst) {
    const ScopedTaskTeller teller;
    ASSERT_TRUE(gcnnLocale->Execute(
        QStringLiteral("INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) "
                       "VALUES (9, 'Nuova', 's', 'daily', 2.3, 2.3, '2026-03-06')")));
    // Prepared while the task is still in the configuration. It gives the test a crontab and units
    // on which the removal lines can really be run.
    RemovalShell shell = RemovalShell::withTasks(*gcnnLocale, {9}, {9});
    {
        frmSpecifica editor;
        ASSERT_NO_FATAL_FAILURE(createAndOpen(editor));
        answer_ = false;
        click(editor, "cmdAnnulla");
    }
    EXPECT_EQ(row(QStringLiteral("Nuova"), QStringLiteral("COD_Fonte")), QStringLiteral("Negozio"));
    {
        // The No left the row behind, so the same unfinished sync is opened again without being
        // created a second time. Cancel must still see it as new and ask the same question.
        frmSpecifica editor;
        editor.setSpecifica(QStringLiteral("Nuova"));
        answer_ = true;
        click(editor, "cmdAnnulla");
    }
    EXPECT_EQ(row(QStringLiteral("Nuova"), QStringLiteral("COD_Fonte")), QStringLiteral("<none>"));
    ASSERT_EQ(questions_.size(), 2);
    for (const QString& question : questions_) {
        EXPECT_EQ(question,
                  QStringLiteral("La sync 'Nuova' non è stata salvata: eliminarla con le sue "
                                 "attività pianificate? No la lascia incompleta, e le sue "
                                 "attività falliranno a ogni esecuzione finché la sync non sarà "
                                 "completata nel suo editor.\r\n\r\n"
                                 "Viene cancellata anche 1 attività pianificata:\r\n- "
                                 "Nuova: ogni giorno alle 2.30"));
    }
    // The lines are taken from the last message and run. Afterwards the crontab must hold just the
    // entries that were to be kept, and the units of this task must be gone.
    ASSERT_FALSE(ui_.messages.isEmpty());
    shell.run(removalLinesOf(ui_.messages.last()));
    EXPECT_EQ(shell.crontab(), shell.kept);
    EXPECT_FALSE(shell.hasUnits(shell.units[0]));
}

// Presses Finish three times: without a key, with a key but an impossible row limit, and with both
// right. Each refusal adds one message and leaves the window open, so the message count tells
// which step was reached.
TEST_F(NewSyncEditor, FinishSavesTheChosenKeyAndNamesTheMenuToRunItFrom) {
    frmSpecifica editor;
    ASSERT_NO_FATAL_FAILURE(createAndOpen(editor));
    // Articoli has no key of its own: the operator chooses it, after being told to.
    EXPECT_TRUE(ticked(editor).isEmpty());
    click(editor, "cmdOk");
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_EQ(ui_.messages[0], QStringLiteral("Scegliere la chiave primaria per procedere!"));
    auto* keys = control<QTreeWidget>(editor, "eleCampi");
    keys->findItems(QStringLiteral("Codice"), Qt::MatchExactly)[0]->setCheckState(0, Qt::Checked);
    // An impossible row limit stops before anything is written.
    control<QLineEdit>(editor, "txtRighe")->setText(QStringLiteral("-4"));
    click(editor, "cmdOk");
    ASSERT_EQ(ui_.messages.size(), 2);
    EXPECT_NE(editor.result(), QDialog::Accepted);
    // The stored query is still the placeholder, which shows that the limit is checked before the
    // first write and no half-saved sync is left.
    EXPECT_EQ(row(QStringLiteral("Nuova"), QStringLiteral("StringaSql")),
              QStringLiteral("SELECT * FROM ..."));
    control<QLineEdit>(editor, "txtRighe")->setText(QStringLiteral("0"));
    click(editor, "cmdOk");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(ui_.messages.size(), 3);
    EXPECT_EQ(ui_.messages[2], QStringLiteral("Sync creata con successo! È possibile "
                                              "sincronizzarla dal menu 'Sincronizza specifiche'!"));
    // Finish wrote the query built from the chosen table, and 0 was accepted as a limit and stored
    // as it is.
    EXPECT_EQ(row(QStringLiteral("Nuova"), QStringLiteral("StringaSql, MaxRighe")),
              QStringLiteral("SELECT \"Codice\",  \"Nome\",  \"Prezzo\" FROM \"Articoli\"|0"));
    // The key ticked by the operator must also be the primary key of the local copy, not just a
    // setting in the row.
    const auto table =
        platform::jet::describeTable(gcnnLocale->Database(), QStringLiteral("Nuova"));
    ASSERT_TRUE(table && table->primaryKey);
    EXPECT_EQ(table->primaryKey->columns, QStringList{QStringLiteral("Codice")});
}

// Kind 2 and priority 1 are chosen because their explanation has a text of its own to look for.
// The test then goes through all three pages and saves a screen of each in English.
TEST_F(SyncEditorWindow, TheEditorReadsInEnglish) {
    gstrLanguage = QStringLiteral("english");
    ApplyCaptionGlobals();
    frmSpecifica editor;
    openExisting(editor, QStringLiteral("Articoli"));
    choose(editor, "cboType", 2);
    choose(editor, "cboPriorita", 1);
    EXPECT_EQ(control<QPushButton>(editor, "cmdOk")->text(), QStringLiteral("&End"));
    EXPECT_TRUE(editor.findChild<QLabel*>(QStringLiteral("lblExplain"))
                    ->text()
                    .contains(QStringLiteral("the record from the Web table will have priority")));
    EXPECT_TRUE(saveScreen(editor, QStringLiteral("frmSpecifica"), QStringLiteral("en")));
    click(editor, "cmdAvanti");
    ASSERT_EQ(editor.page(), frmSpecifica::kKey) << ui_.messages.join(u'\n').toStdString();
    EXPECT_TRUE(saveScreen(editor, QStringLiteral("frmSpecifica_key"), QStringLiteral("en")));
    click(editor, "cmdAvanti");
    ASSERT_EQ(editor.page(), frmSpecifica::kData);
    EXPECT_TRUE(saveScreen(editor, QStringLiteral("frmSpecifica_data"), QStringLiteral("en")));
}

}  // namespace

namespace {

// A sync whose row went meanwhile (another program deleted it) is not reported as created.
TEST_F(NewSyncEditor, ASaveThatFailsKeepsTheWindowAndClaimsNoSuccess) {
    frmSpecifica editor;
    ASSERT_NO_FATAL_FAILURE(createAndOpen(editor));
    auto* keys = control<QTreeWidget>(editor, "eleCampi");
    keys->findItems(QStringLiteral("Codice"), Qt::MatchExactly)[0]->setCheckState(0, Qt::Checked);
    // Removes the row behind the editor's back, after the key page and before Finish. The save
    // then has no row to write to, which the editor must notice.
    exec(*gcnnLocale, QStringLiteral("DELETE FROM PRG_Specifiche WHERE ID_Oggetto = 'Nuova'"));
    click(editor, "cmdOk");
    EXPECT_NE(editor.result(), QDialog::Accepted);
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages[0].contains(
        QStringLiteral("Procedura di salvataggio non completata correttamente.")))
        << ui_.messages[0].toStdString();
    EXPECT_EQ(ui_.styles[0], 16);
}

}  // namespace

namespace {

// A new sync of a MariaDB table reached through ODBC: the query quoted with the server's own
// marks, the composite key found in the driver's catalogue and saved in list order.
TEST_F(NewSyncEditor, AnOdbcSourcesKeyIsFoundAndSaved) {
    QString error;
    const QString connection =
        createSourceDatabase(kSources[0], QStringLiteral("sync_editor"), &error);
    ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
    {
        // The block closes this connection before the editor opens its own to the same database.
        platform::ado::Connection source;
        ASSERT_TRUE(source.Open(connection)) << source.LastError().toStdString();
        // The key is declared as numero and anno, while the columns come in the order anno,
        // numero. The two orders differ on purpose, so the checks below can tell which one the
        // editor saved.
        exec(source, QStringLiteral("CREATE TABLE `Righe ordine` (anno int NOT NULL, numero int "
                                    "NOT NULL, `nota libera` varchar(50), PRIMARY KEY (numero, "
                                    "anno))"));
        exec(source, QStringLiteral("INSERT INTO `Righe ordine` VALUES (2026, 1, 'prima')"));
    }
    // The source is created with empty quote marks. The backquotes in the query expected below
    // therefore have to come from the server itself.
    gobjGruppi->Item(QStringLiteral("Vendite"))
        .FontiDati()
        .Crea(QStringLiteral("Maria"), QStringLiteral("Vendite"), connection, {}, {}, false, {}, {},
              {}, {}, {}, false)
        .Specifiche()
        .Crea(QStringLiteral("Righe"), QStringLiteral("Maria"), QStringLiteral("SELECT * FROM ..."),
              0, 1, 100, 0, false, false, false);
    frmSpecifica editor;
    editor.setSpecifica(QStringLiteral("Righe"));
    choose(editor, "cboTabelle", QStringLiteral("Righe ordine"));
    EXPECT_EQ(control<QPlainTextEdit>(editor, "txtSql")->toPlainText(),
              QStringLiteral("SELECT `anno`,  `numero`,  `nota libera` FROM `Righe ordine`"));
    // Kind 2 writes back, so the editor has to find the key in the source and tick it; the
    // operator ticks nothing here.
    choose(editor, "cboType", 2);
    click(editor, "cmdAvanti");
    ASSERT_EQ(editor.page(), frmSpecifica::kKey) << ui_.messages.join(u'\n').toStdString();
    EXPECT_EQ(ticked(editor), (QStringList{QStringLiteral("anno"), QStringLiteral("numero")}));
    click(editor, "cmdOk");
    EXPECT_EQ(editor.result(), QDialog::Accepted) << ui_.messages.join(u'\n').toStdString();
    EXPECT_EQ(row(QStringLiteral("Righe"), QStringLiteral("WriteBack")), QStringLiteral("2"));
    const auto table =
        platform::jet::describeTable(gcnnLocale->Database(), QStringLiteral("Righe"));
    ASSERT_TRUE(table && table->primaryKey);
    // The order of the list, not the one in which the source declares its key.
    EXPECT_EQ(table->primaryKey->columns,
              (QStringList{QStringLiteral("anno"), QStringLiteral("numero")}));
}

}  // namespace

namespace {

// A sync that writes back over an ODBC data-source name moves the data source to its direct
// provider at once, when the operator agrees: the editor's checks read the source as stored.
// The window says so, with how the source read before, since Annulla does not take it back.
TEST_F(NewSyncEditor, MovingTheDataSourceToItsDirectProviderSaysHowItReadBefore) {
    const QString ini = scratchPath(QStringLiteral("negozio-odbc.ini"));
    {
        QFile out(ini);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral("[NegozioOdbc]\nDriver=SQLite3\nDatabase=%1\n")
                      .arg(scratchPath(QStringLiteral("negozio.db")))
                      .toUtf8());
    }
    // The variable tells the ODBC driver manager where to read its data sources, and it belongs to
    // the whole process. The old value is kept so that later tests find it unchanged.
    const QByteArray previousIni = qgetenv("ODBCINI");
    qputenv("ODBCINI", ini.toUtf8());
    const QString dsn = QStringLiteral("Provider=MSDASQL;DSN=NegozioOdbc");
    // The source starts on the ODBC bridge, with the data-source name as its only address. This is
    // the state from which the editor offers the move to the direct provider.
    gobjGruppi->Item(QStringLiteral("Vendite"))
        .FontiDati()
        .Crea(QStringLiteral("NegozioDsn"), QStringLiteral("Vendite"), dsn, {}, {}, false,
              QStringLiteral("["), QStringLiteral("]"), QStringLiteral("#"), QStringLiteral("'"),
              QStringLiteral("MSDASQL"), false)
        .Specifiche()
        .Crea(QStringLiteral("Dsn"), QStringLiteral("NegozioDsn"),
              QStringLiteral("SELECT * FROM ..."), 0, 1, 100, 0, false, false, false);
    {
        frmSpecifica editor;
        editor.setSpecifica(QStringLiteral("Dsn"));
        choose(editor, "cboTabelle", QStringLiteral("Listini"));
        choose(editor, "cboType", 2);
        answer_ = true;
        // Cleared right before Next, so that the single message counted below is the one about the
        // move.
        ui_.messages.clear();
        click(editor, "cmdAvanti");
        EXPECT_EQ(questions_.size(), 1);
        ASSERT_EQ(ui_.messages.size(), 1) << ui_.messages.join(u'\n').toStdString();
        EXPECT_TRUE(ui_.messages[0].contains(QStringLiteral("NegozioDsn")));
        // The whole earlier connection string has to appear, because it is what an operator would
        // need to set the source back by hand.
        EXPECT_TRUE(ui_.messages[0].contains(QStringLiteral("Prima si collegava con: ") + dsn))
            << ui_.messages[0].toStdString();
        click(editor, "cmdAnnulla");
    }
    // A null value means that the variable was not set at all, which is not the same as set to
    // empty, so it is removed instead of being written back.
    if (previousIni.isNull()) {
        qunsetenv("ODBCINI");
    } else {
        qputenv("ODBCINI", previousIni);
    }
}

}  // namespace
