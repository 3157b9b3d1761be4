/*
 * Drives the editors as an operator would, from a real main window against a running reference
 * site: windows are filled in and clicked, syncs are started from their menu, and the web table,
 * the source file and the configuration are then read back. A modal window holds up the code that
 * opens it, so a test queues the steps for a window first and then makes the click that opens it.
 * Yes/no questions take their replies from the `answers` queue, and a timer reads and closes
 * message boxes, so nothing waits for a person. Set-up replaces the base fixture's databases with
 * the program's own configuration file, and skips the test when the site is not running.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTreeWidget>

#include "corvane/editors/connection_builder.h"
#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/editor_commands.h"
#include "corvane/editors/frm_specifica.h"
#include "corvane/editors/group_editor.h"
#include "corvane/editors/new_sync_wizard.h"
#include "corvane/editors/sync_editor_entry.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/web/remote_sql.h"
#include "corvane/writeback/writeback_component.h"
#include "tests/editors/wizard/editors_fixture.h"

namespace {

// Runs `step` on the modal window named `form` once it is the one in front (it may open
// from inside another window's handler).
void whenWindow(const QString& form, std::function<void(QWidget*)> step, int triesLeft = 200) {
    // The timer fires inside the event loop of whichever modal window is open, which is how the
    // step runs while the opening call is still blocked. With the default 200 tries the window is
    // looked for 201 times, 20 ms apart, so the wait ends after about four seconds.
    QTimer::singleShot(20, [form, step = std::move(step), triesLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->objectName() == form) {
            step(modal);
        } else if (triesLeft > 0) {
            // A single shot runs once, so the step can be moved on to the next try; the lambda is
            // mutable for this move.
            whenWindow(form, std::move(step), triesLeft - 1);
        } else {
            ADD_FAILURE() << form.toStdString() << " never opened";
        }
    });
}

// The program's own configuration, the main window with the editors' commands, and the web
// login of the reference site's account "editors_e2e".
class EditorsEndToEnd : public EditorsTest {
  protected:
    // The base set-up comes first because the login needs its web answers and its shortened retry
    // waits. Google Test still calls TearDown after a skip or a fatal failure here, so TearDown
    // has to cope with a set-up that stopped half way.
    void SetUp() override {
        EditorsTest::SetUp();
        if (logInToSite(QStringLiteral("editors_e2e")).isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        // The login reports its problems with EXPECT, which does not stop the test; this turns
        // them into a stop before the configuration is replaced.
        ASSERT_FALSE(HasFailure());
        // A web table left by an earlier run would make the wizard ask about it.
        QString err;
        ASSERT_TRUE(Remote_DoSqlCmd(QStringLiteral("drop table if exists `articoli_e2e`"), err, -1,
                                    -1, false, true, 1))
            << err.toStdString();
        // The model and the connections opened by the base fixture are let go before the database
        // file is removed and written anew, so that no open handle still points at the old file.
        // The new model is built further down, once both local databases are open again.
        gobjGruppi.reset();
        gcnnLocale.reset();
        gcnnSyncDB.reset();
        CloseLocalConnections();
        QFile::remove(LocaleDatabasePath());
        ASSERT_TRUE(SaveResourceToFile(LocaleDatabasePath()));
        ASSERT_TRUE(OpenLocaleConnection());
        ASSERT_TRUE(CreateTable_ForOptions());
        QString error;
        ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
        gblnAppRunning = true;
        gblnSyncIdle = true;
        gobjGruppi = std::make_unique<Gruppi>();
        InstallRunServices();
        // SetUp runs for each test, but a function-local static is initialised once per process,
        // so the commands are installed a single time.
        static const bool installed = [] {
            InstallEditorCommands();
            return true;
        }();
        (void)installed;
        window = std::make_unique<MainWindow>();
        window->attachOperatorInterface();
        // The runs end with a message box: it is read and closed.
        closer.setInterval(50);
        // The ticks arrive in the message box's own event loop, so the box is accepted while the
        // code that showed it is still waiting. The cast leaves other modal windows, such as the
        // editors, to the steps queued for them.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.append(box->text());
                box->accept();
            }
        });
        closer.start();
    }

    // The timer stops first so that it closes nothing during the clean-up, and the window goes
    // while the model and the connections still exist. When SetUp was skipped, `window` is null
    // and its reset does nothing.
    void TearDown() override {
        closer.stop();
        window.reset();
        RegisterSyncEditor({});
        EditorsTest::TearDown();
        CloseLocalConnections();
    }

    // Every group, source and sync of the configuration with what the run depends on.
    static QStringList configuration() {
        // Gives one line per sync, its parts joined by slashes. The left join keeps a source that
        // has no sync, and COALESCE is needed there because joining text to a NULL gives NULL for
        // the whole line. The inner join leaves out a group without a source.
        return column(QStringLiteral(
            "SELECT g.ID_Gruppo || '/' || f.ID_Fonte || '/' || f.Stringa || '/' || "
            "COALESCE(s.ID_Oggetto, '') || '/' || COALESCE(s.StringaSql, '') || '/' || "
            "COALESCE(s.SyncDatabase, '') FROM PRG_Gruppi g JOIN PRG_Fonti f ON f.COD_Gruppo = "
            "g.ID_Gruppo LEFT JOIN PRG_Specifiche s ON s.COD_Fonte = f.ID_Fonte ORDER BY 1"));
    }

    // The rows of the web table, read from the site's database server.
    static QStringList webRows(const QString& table,
                               const QString& columns = QStringLiteral("Codice, Descrizione")) {
        // Asks the database server directly, so the check does not depend on the web client under
        // test.
        platform::ado::Connection server;
        const QString socket = siteRunFile(QStringLiteral("socket"));
        EXPECT_TRUE(server.Open(QStringLiteral("Driver={MariaDB Unicode};Socket=") + socket +
                                QStringLiteral(";User=") +
                                siteRunFile(QStringLiteral("admin-user")) +
                                QStringLiteral(";Database=cw_editors_e2e_zk3")))
            << server.LastError().toStdString();
        QStringList rows;
        QSqlQuery query(server.Database());
        // `columns` may hold expressions but must yield two values, joined as in "A1=Vite" and
        // ordered by the first. A query that fails, for instance on a missing table, fails the
        // test, so an empty list without a failure means a table without rows.
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM `") +
                               table + QStringLiteral("` ORDER BY 1")));
        while (query.next()) {
            rows << query.value(0).toString() + u'=' + query.value(1).toString();
        }
        return rows;
    }

    // The columns of the web table's primary key, read from the site's database server.
    static QString webKey(const QString& table) {
        // This connection names no default database, so the query below has to filter by schema as
        // well as by table.
        platform::ado::Connection server;
        EXPECT_TRUE(server.Open(QStringLiteral("Driver={MariaDB Unicode};Socket=") +
                                siteRunFile(QStringLiteral("socket")) + QStringLiteral(";User=") +
                                siteRunFile(QStringLiteral("admin-user"))))
            << server.LastError().toStdString();
        QSqlQuery query(server.Database());
        // A key of several columns comes back in key order, separated by commas. Without a primary
        // key the aggregate still returns one row holding NULL, which reads as an empty string.
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT group_concat(column_name ORDER BY "
                                              "seq_in_index) FROM information_schema.statistics "
                                              "WHERE table_schema = 'cw_editors_e2e_zk3' AND "
                                              "table_name = '") +
                               table + QStringLiteral("' AND index_name = 'PRIMARY'")));
        return query.next() ? query.value(0).toString() : QString();
    }

    // The rows of the source table Articoli of the database file `file`.
    static QStringList sourceRows(const QString& file) {
        // `file` is a full path here, while makeNegozio takes the bare name and places it in the
        // scratch folder itself.
        auto source = open(file);
        QStringList rows;
        QSqlQuery query(source->Database());
        EXPECT_TRUE(
            query.exec(QStringLiteral("SELECT Codice, Descrizione FROM Articoli ORDER BY 1")));
        while (query.next()) {
            rows << query.value(0).toString() + u'=' + query.value(1).toString();
        }
        return rows;
    }

    // The "new sync" command: the wizard names the web table `name` on the second web
    // database and takes the group's first source; the database-sync editor it ends in takes
    // the source's table `table` and the key found for it. True when the editor saved.
    // `type`: the sync type chosen on the editor's first page (0 publishes only). Without
    // `finish` the editor is cancelled after its Next.
    bool createSyncInWizard(const QString& name, const QString& table, int type = 0,
                            bool finish = true) {
        // The handlers below write to this local by reference; that holds because they run in
        // nested event loops, before uiMenuClick returns.
        bool saved = false;
        whenModal([&saved, name, table, type, finish](QWidget* modal) {
            auto& wizard = *static_cast<frmNuovaSpecifica*>(modal);
            // The first click on cmdOk leaves the page with the name and web database for the one
            // with the sources; the second, further down, ends the wizard and opens the sync
            // editor.
            wizard.txtNomeSpecifica->setText(name);
            wizard.cboWebData->setCurrentIndex(1);
            wizard.cmdOk->click();
            wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
            // Queued before the click that opens the editor, since that click returns only when
            // the editor has closed. The window is matched by name because the wizard is modal too
            // and is still in front until the editor appears.
            whenWindow(QStringLiteral("frmSpecifica"), [&saved, table, type,
                                                        finish](QWidget* editor) {
                auto* tables = editor->findChild<QComboBox*>(QStringLiteral("cboTabelle"));
                const int position = tables->findText(table);
                tables->setCurrentIndex(position);
                // Qt sends `activated` only when a user picks an entry, not when the index is set
                // by code, so it is emitted by hand to make the editor react to the table. The
                // same goes for the sync type below.
                emit tables->activated(position);
                auto* kinds = editor->findChild<QComboBox*>(QStringLiteral("cboType"));
                kinds->setCurrentIndex(type);
                emit kinds->activated(type);
                editor->findChild<QPushButton*>(QStringLiteral("cmdAvanti"))->click();
                if (finish) {
                    editor->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
                }
                // A save closes the editor. If it is still visible, either the save was refused or
                // `finish` was false, and Annulla closes it so that the wizard's call can return.
                saved = !editor->isVisible();
                if (editor->isVisible()) {
                    editor->findChild<QPushButton*>(QStringLiteral("cmdAnnulla"))->click();
                }
            });
            // With no source listed the second click is left out, and the wizard is rejected
            // below.
            if (wizard.eleFonti->topLevelItemCount() > 0) {
                wizard.eleFonti->topLevelItem(0)->setSelected(true);
                wizard.cmdOk->click();
            }
            if (wizard.isVisible()) {
                wizard.reject();  // a refusal: the caller fails instead of waiting
            }
        });
        // The order of the operands matters: the click runs the whole dialogue and sets `saved`,
        // which is read afterwards.
        return window->uiMenuClick(QStringLiteral("kNewSpecifica")) && saved;
    }

    // The group "Vendite" with the data source "Negozio" of a new database file `file`, shown
    // in the main window.
    void makeNegozio(const QString& file) {
        // The group and the source are made directly in the model, so the window has to be
        // refreshed at the end; otherwise runFromMenu might not find the source's menu.
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                  jetString(makeSourceDatabase(file)), {}, {}, false, QStringLiteral("["),
                  QStringLiteral("]"), QStringLiteral("#"), QStringLiteral("'"),
                  QStringLiteral("Microsoft.Jet.OLEDB.4.0"), true);
        window->AggiornaElenco();
    }

    // Runs the sync `sync` of the source `source` from its synchronise menu; false when the
    // menu has no such item.
    bool runFromMenu(const QString& source, const QString& sync) {
        // Menus and actions are found by object name: the sync "articoli_e2e" of "Negozio" is the
        // action "kSyncarticoli_e2e" in the menu "kFontiNegozio". The action is looked for among
        // the menu's direct children, so one of the same name deeper down is not taken.
        QMenu* sourceMenu = window->findChild<QMenu*>(QStringLiteral("kFonti") + source);
        QAction* run = sourceMenu == nullptr
                           ? nullptr
                           : sourceMenu->findChild<QAction*>(QStringLiteral("kSync") + sync,
                                                             Qt::FindDirectChildrenOnly);
        if (run == nullptr) {
            return false;
        }
        // The return value says that the item was found and triggered, not that the sync
        // succeeded; callers read the web table for that.
        run->trigger();
        return true;
    }

    // Held by pointer so that a test can destroy the window half way through to imitate a restart.
    std::unique_ptr<MainWindow> window;
    QTimer closer;
    // The texts of the message boxes closed by the timer, in order. They are mostly printed as the
    // detail of a failed check, and a test clears them when it wants those of one run alone.
    QStringList boxes;
};

// Makes the group, the source and the sync one after the other through the window's commands,
// since each needs the one before it, then publishes the sync and reopens the configuration.
TEST_F(EditorsEndToEnd, AGroupASourceAndASyncMadeInTheWindowsRunFromTheMenu) {
    const QString file = makeSourceDatabase(QStringLiteral("e2e-negozio.db"));

    // Must be queued before the menu click below, which does not return until the window has
    // closed.
    whenModal([](QWidget* modal) {
        auto& editor = *static_cast<frmGruppo*>(modal);
        editor.txtGruppo->setText(QStringLiteral("Vendite"));
        editor.cmdOk->click();
        if (editor.isVisible()) {
            editor.reject();  // a refusal: the test fails below instead of waiting
        }
    });
    ASSERT_TRUE(window->uiMenuClick(QStringLiteral("kNewGruppo")));

    whenModal([file](QWidget* modal) {
        auto& editor = *static_cast<frmFonte*>(modal);
        editor.txtFonte->setText(QStringLiteral("Negozio"));
        editor.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
        // The connection builder opens on top of the source editor, so its step is queued from
        // inside the editor's step, right before the click on cmdGenera. A step queued with
        // whenModal takes whichever modal window is in front when events are next handled, so
        // nothing that handles events may come in between.
        whenModal([file](QWidget* builderWindow) {
            auto& builder = *static_cast<frmBuildConnection*>(builderWindow);
            builder.optFile->setChecked(true);
            builder.txtFile->setText(file);
            builder.cmdOk->click();
        });
        editor.cmdGenera->click();
        editor.txtLeft->setText(QStringLiteral("["));
        editor.txtRight->setText(QStringLiteral("]"));
        editor.cmdOk->click();
        if (editor.isVisible()) {
            editor.reject();
        }
    });
    ASSERT_TRUE(window->uiMenuClick(QStringLiteral("kNewFonte")));
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();

    // Stands in for the database-sync editor: the table's query and its key, saved.
    QStringList edited;
    // The wizard has to have created the sync before it calls this editor, because the sync is
    // looked up by name; if it is not found the callback reports failure.
    RegisterSyncEditor([&edited](QWidget*, const QString& name, bool) {
        edited << name;
        Specifica* sync = gobjGruppi->Item(QStringLiteral("Vendite"))
                              .FontiDati()
                              .Item(QStringLiteral("Negozio"))
                              .Specifiche()
                              .Item(name);
        if (sync == nullptr) {
            return false;
        }
        sync->setStringaSql(QStringLiteral("SELECT * FROM [Articoli]"));
        // The chain stops at the first step that fails, so no key is added to a query that was not
        // saved and verified.
        return sync->Salva() && sync->Verifica(false) &&
               sync->AggiungiIndice(QStringList{QStringLiteral("Codice")});
    });
    whenModal([](QWidget* modal) {
        auto& wizard = *static_cast<frmNuovaSpecifica*>(modal);
        wizard.txtNomeSpecifica->setText(QStringLiteral("articoli_e2e"));
        wizard.cboWebData->setCurrentIndex(1);
        wizard.cmdOk->click();
        wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
        if (wizard.eleFonti->topLevelItemCount() > 0) {
            wizard.eleFonti->topLevelItem(0)->setSelected(true);
            wizard.cmdOk->click();
        }
        if (wizard.isVisible()) {
            wizard.reject();
        }
    });
    ASSERT_TRUE(window->uiMenuClick(QStringLiteral("kNewSpecifica")));
    // Comparing the whole list shows that the editor was called exactly once, with the name typed
    // in the wizard.
    ASSERT_EQ(edited, QStringList{QStringLiteral("articoli_e2e")})
        << boxes.join(u'|').toStdString() << questions.join(u'|').toStdString();

    ASSERT_TRUE(runFromMenu(QStringLiteral("Negozio"), QStringLiteral("articoli_e2e")));
    EXPECT_EQ(webRows(QStringLiteral("articoli_e2e")), (QStringList{"A1=Vite", "A2=Dado"}))
        << boxes.join(u'|').toStdString();

    // A restart reads the same configuration back.
    const QStringList before = configuration();
    // One group with one source and one sync gives one joined row.
    EXPECT_EQ(before.size(), 1);
    // The window, the model and the connections are dropped in that order and built again from the
    // file, so what is compared below comes from stored rows and not from objects left in memory.
    window.reset();
    gobjGruppi.reset();
    CloseLocalConnections();
    ASSERT_TRUE(OpenLocaleConnection());
    gobjGruppi = std::make_unique<Gruppi>();
    EXPECT_EQ(configuration(), before);
    EXPECT_EQ(gobjGruppi->Item(QStringLiteral("Vendite"))
                  .FontiDati()
                  .Item(QStringLiteral("Negozio"))
                  .Specifiche()
                  .Elenco(),
              QStringList{QStringLiteral("articoli_e2e")});
}

// Here the wizard's last step opens the real sync editor, which finds the key of Articoli itself.
TEST_F(EditorsEndToEnd, TheWizardEndsInTheSyncEditorWhoseSyncRunsFromTheMenu) {
    makeNegozio(QStringLiteral("e2e-editor.db"));
    // An empty queue answers No, so several Yes answers are laid in; those that no question takes
    // do no harm.
    answers = {true, true, true};

    ASSERT_TRUE(createSyncInWizard(QStringLiteral("articoli_e2e"), QStringLiteral("Articoli")))
        << boxes.join(u'|').toStdString();
    ASSERT_TRUE(runFromMenu(QStringLiteral("Negozio"), QStringLiteral("articoli_e2e")));
    EXPECT_EQ(webRows(QStringLiteral("articoli_e2e")), (QStringList{"A1=Vite", "A2=Dado"}))
        << boxes.join(u'|').toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT StringaSql FROM PRG_Specifiche")).size(), 1);
}

// A new sync named after a web table the site already uses: the wizard asks with the table's
// rows counted, No the default; the table and its rows stay until the sync is saved, so a
// Cancel in the editor after its Next leaves them; a Finish drops the table and puts the drop
// on record, with its rows counted.
TEST_F(EditorsEndToEnd, AnExistingWebTableGoesOnlyWhenTheNewSyncIsSavedAndOnRecord) {
    makeNegozio(QStringLiteral("e2e-listino.db"));
    const QString table = QStringLiteral("listino_e2e");
    for (const QString& sql :
         {QStringLiteral("drop table if exists `listino_e2e`"),
          QStringLiteral("create table `listino_e2e` (Codice varchar(10), Descrizione "
                         "varchar(40))"),
          QStringLiteral("insert into `listino_e2e` values ('W1', 'Sito'), ('W2', 'Sito'), "
                         "('W3', 'Sito')")}) {
        QString err;
        ASSERT_TRUE(Remote_DoSqlCmd(sql, err, -1, -1, false, true, 1)) << err.toStdString();
    }
    const QStringList siteRows{"W1=Sito", "W2=Sito", "W3=Sito"};

    // The main window's log.
    const auto log = [] { return shellUi().logText(); };
    // One Yes agrees to the loss of the web table, but `finish` is false, so the editor is
    // cancelled after Next and the helper returns false.
    answers = {true};
    EXPECT_FALSE(createSyncInWizard(table, QStringLiteral("Articoli"), 0, false));
    ASSERT_EQ(questions.size(), 1) << questions.join(u'|').toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("'listino_e2e' esiste già sul WEB. Se volete "
                                                     "continuare questa tabella sarà cancellata. "
                                                     "Continua?")))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("La tabella ha 3 righe sul WEB")))
        << questions[0].toStdString();
    // A question asked with No as its default goes into both lists, so equal lists mean that none
    // was asked with Yes as the default.
    EXPECT_EQ(questionsNoByDefault, questions) << "No is the default";
    EXPECT_EQ(webRows(table), siteRows) << boxes.join(u'|').toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("listino_e2e"))) << log().toStdString();
    // The cancelled sync must leave no row behind in the configuration either.
    EXPECT_TRUE(column(QStringLiteral("SELECT ID_Oggetto FROM PRG_Specifiche")).isEmpty());

    // The table is still on the web after the Cancel, so the wizard asks again and needs a new
    // Yes.
    answers = {true};
    questions.clear();
    ASSERT_TRUE(createSyncInWizard(table, QStringLiteral("Articoli")))
        << boxes.join(u'|').toStdString();
    // The message is checked in two parts because the name of the web database stands between
    // them.
    EXPECT_TRUE(log().contains(QStringLiteral("La tabella web listino_e2e del database web")))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("è stata cancellata con le sue 3 righe: la nuova "
                                              "sync listino_e2e ne prende il nome.")))
        << log().toStdString();
    ASSERT_TRUE(runFromMenu(QStringLiteral("Negozio"), table));
    EXPECT_EQ(webRows(table), (QStringList{"A1=Vite", "A2=Dado"}))
        << boxes.join(u'|').toStdString();
}

// A published sync that writes back, with two web changes waiting (an edit and a new row, in
// the site's letters), whose query the operator changes and agrees to rebuild the web table
// for. The sync's tables, the web's rows, marks and key stay as they are until Finish saves the
// new query: a query then refused for writing back, or Annulla, leaves the sync to run as
// before, writing the waiting changes back; Finish drops the web table and puts it on record,
// with the rows and the waiting changes it took.
TEST_F(EditorsEndToEnd, AChangedQueryTakesNothingFromTheWebUntilTheSyncIsSaved) {
    const QString file = scratchPath(QStringLiteral("e2e-cambio.db"));
    makeNegozio(QStringLiteral("e2e-cambio.db"));
    SourceWriteBack writeBack;
    SyncWriteBack* const previous = InstallSyncWriteBack(&writeBack);
    // Declared after `writeBack`, so it is destroyed first: the previous component is back in
    // place before this one goes, also when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([previous] { InstallSyncWriteBack(previous); });
    // Each case has its own sync name, which is also the name of its web table, so a table left by
    // one case does not meet the next. `finish` chooses between saving with cmdOk and leaving with
    // cmdAnnulla.
    struct Case {
        const char* sync;
        const char* query;
        const char* button;  // Next, or Verifica, which only reads a changed query
        bool finish;
    } cases[] = {
        {"cambio_rifiutato", "SELECT * FROM [Articoli] WHERE Prezzo > 0", "cmdAvanti", false},
        {"cambio_annullato", "SELECT Codice, Descrizione FROM [Articoli]", "cmdAvanti", false},
        {"cambio_verificato", "SELECT Codice, Descrizione FROM [Articoli]", "cmdVerifica", false},
        {"cambio_salvato", "SELECT Codice, Descrizione FROM [Articoli]", "cmdAvanti", true},
    };
    const QString stored = QStringLiteral("SELECT * FROM [Articoli]");
    const auto log = [] { return shellUi().logText(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sync);
        const QString name = QString::fromLatin1(c.sync);
        {
            // An earlier case may have written its web changes back, leaving "Vite web" and a row
            // A3 in the source, so both starting rows are restored. The inner block closes this
            // connection before the program uses the file.
            auto source = open(file);
            exec(*source, QStringLiteral("DELETE FROM Articoli"));
            exec(*source, QStringLiteral("INSERT INTO Articoli VALUES ('A1', 'Vite', 1.5), "
                                         "('A2', 'Dado', 2.5)"));
        }
        QString err;
        ASSERT_TRUE(Remote_DoSqlCmd(QStringLiteral("drop table if exists `") + name + u'`', err, -1,
                                    -1, false, true, 1))
            << err.toStdString();
        Specifica& sync = negozioSyncs().Crea(name, QStringLiteral("Negozio"), stored, 2, 1, 0, 0,
                                              false, false, false);
        ASSERT_TRUE(sync.Verifica(false));
        ASSERT_TRUE(sync.AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        // The sync was made in the model, so its menu item needs a refresh. The run that follows
        // publishes the rows and gives the web table its SyncStatus marks.
        window->AggiornaElenco();
        ASSERT_TRUE(runFromMenu(QStringLiteral("Negozio"), name));
        for (const QString& sql :
             {QStringLiteral("update `%1` set Descrizione = 'Vite web', SyncStatus = 'V' where "
                             "Codice = 'A1'"),
              QStringLiteral("insert into `%1` (SyncStatus, Codice, Descrizione, Prezzo) values "
                             "('B', 'A3', 'Rondella', 0.5)")}) {
            ASSERT_TRUE(Remote_DoSqlCmd(sql.arg(name), err, -1, -1, false, true, 1))
                << err.toStdString();
        }
        // webRows reads two columns, so the mark is appended to the description: the edited row
        // reads "A1=Vite web/V", the new one "A3=Rondella/B" and the untouched one "A2=Dado/S".
        const QString marked = QStringLiteral("Codice, concat(Descrizione, '/', SyncStatus)");
        const QStringList waiting{"A1=Vite web/V", "A2=Dado/S", "A3=Rondella/B"};
        ASSERT_EQ(webRows(name, marked), waiting) << boxes.join(u'|').toStdString();

        // Exactly one Yes is queued, so whether the queue is empty afterwards tells whether the
        // question was asked.
        answers = {true};
        ui.messages.clear();
        {
            // The editor is never run as a modal dialogue, so the clicks act on it directly and no
            // queued step is needed.
            frmSpecifica editor;
            editor.setSpecifica(name);
            editor.setSyncOpen(true);
            auto* query = editor.findChild<QPlainTextEdit*>(QStringLiteral("txtSql"));
            // The text as loaded is kept as the last query before the new one is set, so the two
            // differ when the button is pressed.
            editor.strLastSQLString = query->toPlainText();
            query->setPlainText(QString::fromLatin1(c.query));
            const bool next = QLatin1String(c.button) == QLatin1String("cmdAvanti");
            editor.findChild<QPushButton*>(QLatin1String(c.button))->click();
            EXPECT_EQ(answers.isEmpty(), next) << "Next asks about the rebuild, and is agreed to";
            // Removes the Yes that Verifica leaves unused, so that it cannot agree to a later
            // question.
            answers.clear();
            EXPECT_EQ(webRows(name, marked), waiting) << "the query is only judged";
            if (c.finish) {
                // cmdOk is pressed on the key page, so the test stops here if Next did not lead
                // there.
                ASSERT_EQ(editor.page(), frmSpecifica::kKey)
                    << ui.messages.join(u'|').toStdString();
                editor.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
                EXPECT_EQ(editor.result(), QDialog::Accepted)
                    << ui.messages.join(u'|').toStdString();
            } else {
                editor.findChild<QPushButton*>(QStringLiteral("cmdAnnulla"))->click();
            }
        }
        // `value(0)` gives an empty string when there is no such row, so a lost sync shows up as a
        // failed comparison and not as an index out of range.
        const QString saved =
            column(QStringLiteral("SELECT StringaSql FROM PRG_Specifiche WHERE ID_Oggetto = '") +
                   name + u'\'')
                .value(0);
        const QString rebuilt =
            QStringLiteral("La tabella web ") + name + QStringLiteral(" del database web");
        if (c.finish) {
            EXPECT_EQ(saved, QString::fromLatin1(c.query));
            // The rebuilt table exists but stays empty until the sync runs; had the table been
            // missing, webRows would have failed the test.
            EXPECT_TRUE(webRows(name).isEmpty());
            EXPECT_TRUE(log().contains(rebuilt)) << log().toStdString();
            // The counts come from the three waiting rows: A3 is the new record, A1 the change,
            // and nothing was deleted on the web.
            EXPECT_TRUE(log().contains(
                QStringLiteral("è stata cancellata e ricostruita per la nuova query della sync ") +
                name +
                QStringLiteral(". Righe cancellate: 3. Modifiche fatte sul web e non ancora "
                               "scritte nella fonte dati, perse con la tabella: record nuovi: 1; "
                               "modifiche: 1; cancellazioni: 0.")))
                << log().toStdString();
        } else {
            EXPECT_EQ(saved, stored);
            EXPECT_EQ(webRows(name, marked), waiting);
            EXPECT_FALSE(log().contains(rebuilt)) << log().toStdString();
        }
        // The key has to be Codice in both outcomes, on the kept table as well as on the rebuilt
        // one; the local table named after the sync is checked next for the same key.
        EXPECT_EQ(webKey(name), QStringLiteral("Codice"));
        const auto local = platform::jet::describeTable(gcnnLocale->Database(), name);
        ASSERT_TRUE(local && local->primaryKey);
        EXPECT_EQ(local->primaryKey->columns, QStringList{QStringLiteral("Codice")});

        // The sync runs: what the web changed reaches the source, unless it went with the table.
        boxes.clear();
        ASSERT_TRUE(runFromMenu(QStringLiteral("Negozio"), name));
        EXPECT_FALSE(boxes.join(u'|').contains(QStringLiteral("chiave primaria")))
            << boxes.join(u'|').toStdString();
        // After a cancel the run writes the web's changes to the source, so A1 becomes "Vite web"
        // and A3 is added. After Finish those changes went with the old table, so the source keeps
        // its two rows and the web is filled from them.
        const QStringList written = c.finish ? QStringList{"A1=Vite", "A2=Dado"}
                                             : QStringList{"A1=Vite web", "A2=Dado", "A3=Rondella"};
        EXPECT_EQ(sourceRows(file), written) << boxes.join(u'|').toStdString();
        EXPECT_EQ(webRows(name), sourceRows(file)) << boxes.join(u'|').toStdString();
    }
}

// The data source "Maria" of the group "Vendite", made in the data-source editor by its
// "Genera" button over the ODBC data source NegozioMaria (the reference site's MariaDB).
class OdbcSourceByGenera : public EditorsEndToEnd {
  protected:
    void SetUp() override {
        EditorsEndToEnd::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be looked for here before going on.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QString error;
        const QString ini = mariaDbDataSource(QStringLiteral("NegozioMaria"), &error);
        if (ini.isEmpty()) {
            GTEST_SKIP() << error.toStdString();
        }
        // Set before the connection builder opens, because the data source name is defined only in
        // this file.
        qputenv("ODBCINI", ini.toUtf8());
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        window->AggiornaElenco();
        // An ASSERT inside the helper ends the helper alone; this wrapper carries its failure over
        // to SetUp, so no test runs without the source.
        ASSERT_NO_FATAL_FAILURE(makeSourceByGenera());
    }
    void TearDown() override {
        qunsetenv("ODBCINI");
        EditorsEndToEnd::TearDown();
    }
    void makeSourceByGenera();
};

// Follows the same nested steps as a source made from a file, but picks a data source name in the
// builder.
void OdbcSourceByGenera::makeSourceByGenera() {
    whenModal([](QWidget* modal) {
        auto& editor = *static_cast<frmFonte*>(modal);
        editor.txtFonte->setText(QStringLiteral("Maria"));
        editor.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
        whenModal([](QWidget* builderWindow) {
            auto& builder = *static_cast<frmBuildConnection*>(builderWindow);
            builder.optDsn->setChecked(true);
            builder.cboDsn->setCurrentText(QStringLiteral("NegozioMaria"));
            builder.cmdOk->click();
        });
        editor.cmdGenera->click();
        // MariaDB quotes identifiers with backticks, where the file-based sources here use square
        // brackets.
        editor.txtLeft->setText(QStringLiteral("`"));
        editor.txtRight->setText(QStringLiteral("`"));
        editor.cmdOk->click();
        if (editor.isVisible()) {
            editor.reject();
        }
    });
    ASSERT_TRUE(window->uiMenuClick(QStringLiteral("kNewFonte")));
    // The stored string holds just the provider and the data source name; the socket and the user
    // stay in the ini file.
    ASSERT_EQ(column(QStringLiteral("SELECT Stringa FROM PRG_Fonti")),
              QStringList{QStringLiteral("Provider=MSDASQL;DSN=NegozioMaria")})
        << boxes.join(u'|').toStdString();
}

TEST_F(OdbcSourceByGenera, ASyncOfItRunsFromTheMenu) {
    QString err;
    // SetUp drops only `articoli_e2e`, so a test with another web table clears its own, or the
    // wizard would ask about the one left by an earlier run.
    ASSERT_TRUE(Remote_DoSqlCmd(QStringLiteral("drop table if exists `articoli_maria`"), err, -1,
                                -1, false, true, 1));
    answers = {true, true, true};
    ASSERT_TRUE(createSyncInWizard(QStringLiteral("articoli_maria"), QStringLiteral("articoli")))
        << boxes.join(u'|').toStdString();
    ASSERT_TRUE(runFromMenu(QStringLiteral("Maria"), QStringLiteral("articoli_maria")));
    // This source table has the columns codice and nome, so the default column list of webRows
    // does not fit.
    EXPECT_EQ(webRows(QStringLiteral("articoli_maria"), QStringLiteral("codice, nome")),
              (QStringList{"M1=Bullone", "M2=Rondella"}))
        << boxes.join(u'|').toStdString();
}

// The connection string the program wrote passes its own write-back checks, in the manual
// and in the automatic mode.
TEST_F(OdbcSourceByGenera, ItsSyncsMayWriteBack) {
    // Each mode gets its own sync, "articoli_maria_1" and "articoli_maria_2", so the second pass
    // does not meet the first one's web table.
    for (const int type : {1, 2}) {
        const QString name = QStringLiteral("articoli_maria_%1").arg(type);
        QString err;
        ASSERT_TRUE(
            Remote_DoSqlCmd(QStringLiteral("drop table if exists `") + name + QLatin1Char('`'), err,
                            -1, -1, false, true, 1));
        answers = {true, true, true};
        ui.messages.clear();
        // An EXPECT, so the automatic mode is still tried when the manual one fails. The helper
        // returns true only if the editor saved, which a refusal by the write-back checks would
        // prevent.
        EXPECT_TRUE(createSyncInWizard(name, QStringLiteral("articoli"), type))
            << type << ' ' << ui.messages.join(u'|').toStdString()
            << boxes.join(u'|').toStdString();
        // Reads the chosen mode back from the configuration as text, "1" or "2", to show that the
        // sync was stored with it and not as one that publishes only.
        EXPECT_EQ(column(QStringLiteral("SELECT WriteBack FROM PRG_Specifiche WHERE ID_Oggetto "
                                        "= '") +
                         name + u'\''),
                  QStringList{QString::number(type)});
    }
}

}  // namespace
