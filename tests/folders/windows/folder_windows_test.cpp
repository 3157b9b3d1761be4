/*
 * Drives the folder sync windows of the interactive program from the operator's clicks down to the
 * files on both sides. The tests prepare local folders and a web store on the reference site's
 * disk, work the windows through scripted dialogs and menu actions, then compare the stored
 * definitions, the file trees and the recorded messages. The FolderWindows fixture gives its tests
 * a fresh configuration and an emptied web store, and answers yes or no questions from a queue.
 * The main window is built at its first use, so a test that needs it to start with certain folder
 * syncs creates them beforehand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

#include "corvane/engine/sync_services.h"
#include "corvane/folders/cartelli.h"
#include "corvane/folders/exclude_folders_window.h"
#include "corvane/folders/excluded_subfolders.h"
#include "corvane/folders/folder_editor.h"
#include "corvane/folders/folder_editor_rules.h"
#include "corvane/folders/folder_list_window.h"
#include "corvane/folders/folder_sync_job.h"
#include "corvane/folders/folder_window_commands.h"
#include "corvane/folders/local_folder_picker.h"
#include "corvane/folders/web_folder_picker.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/connection.h"
#include "tests/support/mounted_share.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scoped_task_teller.h"
#include "tests/support/controls.h"
#include "tests/support/modal_script.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"
#include "tests/support/site_run.h"
#include "tests/support/template_databases.h"
#include "tests/web/web_session.h"

using corvane::folders::FolderSyncs;

// Google Test finds this through the namespace of QString, which is why it stands outside the
// unnamed one. Failures then print the text instead of a list of character values.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Needs exactly one row with this very text, so a folder sync that has run, and shows its last run
// after the name, is not found by its name. A failed ASSERT leaves this helper but not the calling
// test.
void selectText(QListWidget& list, const QString& text) {
    const auto found = list.findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list.setCurrentItem(found.first());
}

const QString kAccount = QStringLiteral("folder_window_tests");
const QString kPassword = QStringLiteral("finestre & cartelle");

// Missing parent folders are made first. The file is closed, and so flushed, when `file` goes out
// of scope, before the caller starts a run that reads it.
void writeBytes(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The files below `root`, names relative, sorted.
QStringList filesIn(const QString& root) {
    QStringList found;
    // Folders are entered but not listed, so an empty folder leaves no trace in the result. Hidden
    // files are left out too, as the filter does not ask for them.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found.append(QDir(root).relativeFilePath(it.next()));
    }
    // The iterator promises no order. The lists compared with this result are therefore written in
    // sorted order themselves, such as a.txt before sub/b.txt.
    found.sort();
    return found;
}

// The account's file store on the site's disk.
QString webStore(const QString& relative = {}) {
    // The account's store itself is returned without a trailing slash when `relative` is empty.
    return qEnvironmentVariable("CORVANE_SITE_DIR") + "/accounts/" + kAccount + "/files" +
           (relative.isEmpty() ? QString() : "/" + relative);
}

// Records the mails of failed runs while it is installed.
class MailRecorder final : public SyncRunEnvironment {
  public:
    // Installing hands back the environment that was in place, and the destructor puts it back.
    // Recorders therefore have to go in the reverse order of their making, and copying is barred
    // because a copy would restore a second time.
    MailRecorder() : previous_(InstallSyncRunEnvironment(this)) {}
    ~MailRecorder() override { InstallSyncRunEnvironment(previous_); }
    MailRecorder(const MailRecorder&) = delete;
    MailRecorder& operator=(const MailRecorder&) = delete;

    bool mailOnSyncError() const override { return true; }
    // Answers idle whatever setSyncIdle was told, as that call stores nothing.
    bool syncIdle() const override { return true; }
    void setSyncIdle(bool) override {}
    // The text alone is kept; the second argument plays no part in the checks.
    void sendMail(const QString& text, Specifica*) override { mails.append(text); }

    QStringList mails;

  private:
    // Not owned, just held for the destructor to reinstall, so it has to outlive this object.
    SyncRunEnvironment* previous_;
};

// The folder-sync windows over a fresh configuration, an account of their own on the site,
// and the main window of the interactive program.
class FolderWindows : public ::testing::Test {
  protected:
    // Runs once, before the first test of the fixture. createSiteAccount answers with a text that
    // is empty on success, so a failure shows its reason in the assertion.
    static void SetUpTestSuite() {
        ASSERT_FALSE(siteRunFile("address").isEmpty()) << "no reference site";
        ASSERT_EQ(createSiteAccount(kAccount, kPassword), QString());
        InstallFolderSyncJobs();
        InstallFolderWindowCommands();
    }

    void SetUp() override {
        gstrLanguage = QStringLiteral("italian");
        gblnMailOnSyncError = false;
        // Each test gets a database written anew from the template, so definitions, exclusions and
        // scheduled tasks of one test cannot reach the next.
        gcnnLocale = TemplateDatabases::open(
            TemplateDatabases::writeTemplate(resources::Template::Locale, "Locale.mdb"));
        // Folder syncs loaded from an earlier database must not stay behind once the connection
        // points at the new one.
        gobjCartelli.reset();
        gblnSyncIdle = true;
        gobjGruppi = std::make_unique<Gruppi>();
        // By the bytes of its names: the site keeps them in its code page, which Qt's own
        // removal cannot name when they are no UTF-8.
        std::error_code ignored;
        // The overload with an error code does not throw. If something could not be removed, the
        // store keeps it and the checks on its content tell.
        std::filesystem::remove_all(QFile::encodeName(webStore()).toStdString(), ignored);
        QDir().mkpath(webStore());
        // The notes of deletions let through that earlier runs of the suite left.
        QDir(qEnvironmentVariable("CORVANE_SITE_DIR") + "/accounts/" + kAccount + "/sync/cartelle")
            .removeRecursively();
        // Stands in for the yes or no box. Prompts and flags are appended in step, and answers are
        // taken from the front: {true, true, false} answers three questions in turn, and a fourth
        // would get No because the queue is empty.
        SetQuestionBoxForTesting([this](const QString& prompt, int flags) {
            questions.append(prompt);
            questionFlags.append(flags);
            return answers.isEmpty() ? false : answers.takeFirst();
        });
    }

    void TearDown() override {
        // The function installed in SetUp captures this fixture, so it has to be taken out before
        // the fixture is destroyed.
        SetQuestionBoxForTesting({});
        // The window goes before the collections and the collections before the connection, the
        // reverse of the order in which they came to be.
        window.reset();
        gobjCartelli.reset();
        gobjGruppi.reset();
        gcnnLocale.reset();
    }

    void execute(const QString& sql) {
        // A failed statement ends this helper but not the calling test; the failure carries the
        // statement and the connection's own error text.
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << ": " << gcnnLocale->LastError().toStdString();
    }

    // A local folder of this test, empty.
    QString localFolder(const QString& name) {
        const QString path = scratchPath(name);
        // Whatever an earlier run or an earlier round left under the name is removed first, so
        // calling this again for a folder already filled empties it. Tests that need the path
        // later without that effect use scratchPath.
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

    // Made together with the fixture object, which is before SetUp but after SetUpTestSuite has
    // created the account it names.
    WebSession session{siteRunFile("address"), kAccount, kPassword};

    MainWindow& mainWindow() {
        // Built and shown at the first call, then reused. A test that resets `window` gets a new
        // one at the next call, built from what the database holds by then.
        if (!window) {
            window = std::make_unique<MainWindow>();
            window->show();
        }
        return *window;
    }

    // Goes through mainWindow(), so asking for the list is enough to build the main window.
    frmDirs& list() { return *mainWindow().findChild<frmDirs*>(QStringLiteral("frmDirs")); }

    // The questions asked since the last clear, with the flags of each at the same index in
    // questionFlags. Tests that work through several cases clear them between rounds, or counts
    // would add up.
    QStringList questions;
    QList<int> questionFlags;
    // Set by a test just before the action that asks. Answers are used up as they are given, so
    // each round fills the queue again.
    QList<bool> answers;
    std::unique_ptr<MainWindow> window;
};

// Follows one folder sync through its whole life: made in the editor with all its pickers, stored,
// run from the menu, and listed with the time of that run.
TEST_F(FolderWindows, AFolderSyncMadeInTheEditorRunsFromTheMenuAndIsListedWithItsLastRun) {
    const QString local = localFolder("Documenti");
    writeBytes(local + "/note.txt", "appunti");
    writeBytes(local + "/Archivio/vecchio.txt", "archivio");
    writeBytes(local + "/Bozze/prova.txt", "bozza");
    // Made straight on the site's disk, so the picker can show it only by reading the site's
    // listing.
    QDir().mkpath(webStore("Esistente"));

    // The steps are listed in the order in which the dialogs open. A click on a picker button in
    // the first step returns once that picker's own step, further down, has closed it, so the
    // editor's fields can be read directly afterwards.
    ModalScript script;
    script
        .then("frmCartella",
              [&](QWidget& editor) {
                  control<QLineEdit>(editor, "txtName").setText("Documenti");
                  click(editor, "btnSelDir");
                  click(editor, "cmdSelWebFolder");
                  // Comes after the local folder is chosen, because the exclusions window offers
                  // the subfolders of that folder, Bozze among them.
                  click(editor, "cmdExclude");
                  EXPECT_EQ(control<QLineEdit>(editor, "txtPath").text(), local);
                  EXPECT_EQ(control<QLineEdit>(editor, "txtFolderWeb").text(), "Condivisa");
                  saveScreen(editor, "frmCartella", "it");
                  click(editor, "btnOK");
              })
        .then("frmSelectDir",
              [&](QWidget& picker) {
                  static_cast<frmSelectDir&>(picker).setDirectory(local);
                  saveScreen(picker, "frmSelectDir", "it");
                  click(picker, "btnOK");
              })
        .then("frmWebFolder",
              [&](QWidget& picker) {
                  auto& web = static_cast<frmWebFolder&>(picker);
                  EXPECT_TRUE(web.selectKey("Esistente")) << "the site's folders are listed";
                  // A new folder is made under the selected node, so the root is selected before
                  // the button is clicked. The button opens the QInputDialog answered by the next
                  // step, and the picker goes on after it closes.
                  ASSERT_TRUE(web.selectKey("/"));
                  click(picker, "cmdNewFolder");
                  ASSERT_TRUE(web.selectKey("Condivisa")) << "the new folder joins the tree";
                  saveScreen(picker, "frmWebFolder", "it");
                  click(picker, "cmdSelect");
              })
        .then("QInputDialog",
              [](QWidget& dialog) {
                  auto& input = static_cast<QInputDialog&>(dialog);
                  input.setTextValue("Condivisa");
                  input.accept();
              })
        .then("frmExcludeFolders", [&](QWidget& exclusions) {
            // The folder sync is not stored yet at this point. The exclusion saved here has to be
            // found under its name once OK has created it, which is checked after the script.
            selectText(control<QListWidget>(exclusions, "lvwSub"), "Bozze");
            click(exclusions, "cmdTo");
            saveScreen(exclusions, "frmExcludeFolders", "it");
            click(exclusions, "cmdSave");
        });
    // Returns after the editor has closed, so the script has to be finished and everything stored
    // by the next line.
    ASSERT_TRUE(mainWindow().uiMenuClick("kNewCartella"));
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.unexpected, QStringList());
    EXPECT_EQ(session.shellUi.messages, QStringList());

    EXPECT_TRUE(QFileInfo(webStore("Condivisa")).isDir()) << "the picker made the web folder";
    Cartella* made = gobjCartelli->Item("Documenti");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Path, local);
    EXPECT_EQ(made->WEBFolder, "Condivisa");
    EXPECT_TRUE(made->Priority);
    EXPECT_EQ(corvane::folders::ExcludedSubfolders("Documenti"), QStringList({"Bozze"}));
    EXPECT_EQ(list().list()->count(), 1);

    QMenu* runs = mainWindow().findChild<QMenu*>("kDirs");
    ASSERT_NE(runs, nullptr);
    // Run actions are named "kCart" followed by the folder sync's name.
    QAction* run = runs->findChild<QAction*>("kCartDocumenti");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->text(), "Documenti") << "never run yet";
    // The run is over when trigger() returns, so the files can be compared without waiting.
    run->trigger();

    EXPECT_EQ(readBytes(webStore("Condivisa/note.txt")), "appunti")
        << session.shellUi.log.toStdString();
    EXPECT_EQ(readBytes(webStore("Condivisa/Archivio/vecchio.txt")), "archivio");
    EXPECT_FALSE(QFileInfo::exists(webStore("Condivisa/Bozze"))) << "the excluded subfolder stays";
    ASSERT_EQ(list().list()->count(), 1);
    const QString shown = list().list()->item(0)->text();
    EXPECT_TRUE(shown.startsWith("Documenti ( ") && shown.endsWith(" )")) << shown.toStdString();
    // Fetched anew rather than through `run`, so the check also holds when the run has rebuilt the
    // menu.
    QAction* after = mainWindow().findChild<QMenu*>("kDirs")->findChild<QAction*>("kCartDocumenti");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->text(), shown) << "the list and the run menu show the same last run";
    saveScreen(mainWindow(), "frmDirs", "it");
}

// A run from the menu whose local scan kept names out (the site's code page cannot hold them)
// ends well, and its end says how many stayed local: in red in the status bar and in the box.
TEST_F(FolderWindows, TheEndOfARunSaysHowManyNamesStayedLocal) {
    const QString done = "Fine corretta della procedura di sincronizzazione di cartella.";
    const QString kept = "Nomi rimasti solo in locale: 3. Visualizzare il log per dettagli!";
    // Three names stay local in the second case: the files Ł.txt and Ś.txt, and Łódź/b.txt, where
    // the folder and the file in it count as one. The status bar then shows that line in place of
    // the good end, while the box shows both.
    const struct {
        const char* name;
        QStringList files;
        QString status;
        QString box;
    } cases[] = {
        {"Pulita", {"a.txt", "città €.txt"}, done, done},
        {"Locali", {"a.txt", "Ł.txt", "Ś.txt", "Łódź/b.txt"}, kept, done + "\r\n" + kept},
    };
    for (const auto& c : cases) {
        const QString local = localFolder(c.name);
        for (const QString& file : c.files) {
            writeBytes(local + "/" + file, "x");
        }
        QDir().mkpath(webStore(c.name));
        QString message;
        // The boolean is the priority and the last argument the web folder, which here bears the
        // folder sync's own name.
        FolderSyncs().Crea(c.name, local, "", true, message, c.name);
    }
    // From here on messages appear as real message boxes instead of being recorded in
    // session.shellUi. That is why the log below is read through shellUi() and the boxes are
    // closed by a timer.
    mainWindow().attachOperatorInterface();
    const auto* status = mainWindow().findChild<QLabel*>("kStatusTesto");
    ASSERT_NE(status, nullptr);
    QStringList boxes;
    // trigger() does not return while a message box is open, but the box's own event loop keeps
    // timers going. Every 50 ms this one looks for such a box, notes its text and accepts it;
    // without it the test would hang at the first box.
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->accept();
        }
    });
    // Has to run before the first trigger(), which blocks as soon as a box appears.
    closer.start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QAction* run =
            mainWindow().findChild<QMenu*>("kDirs")->findChild<QAction*>(QString("kCart") + c.name);
        ASSERT_NE(run, nullptr);
        run->trigger();
        EXPECT_EQ(status->text(), c.status) << shellUi().logText().toStdString();
        // Compares the whole list, so a second box would fail the case as well as a wrong text.
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_EQ(readBytes(webStore(QString(c.name) + "/a.txt")), "x") << "the run went on";
    }
}

// A run from the menu that finds one side's whole folder empty, or holding only items new to
// the record, or most of its recorded items gone, while the record holds its items asks before
// it takes them for deleted, No by default: a No deletes nothing on the other side, a Yes goes
// on as the operator meant. A local folder found empty is a share that did not mount (a bare
// mount point), or one its user emptied.
TEST_F(FolderWindows, ARunAsksBeforeAnEmptySideEmptiesTheOther) {
    // Two files but three recorded items, since the folder sub counts as well; hence the "3
    // elementi" in the questions below.
    const QStringList few{"a.txt", "sub/b.txt"};
    // 12 files in one folder: 13 recorded items, of which a side keeping a.txt lost 12.
    const QStringList many{"a.txt",   "n01.txt", "n02.txt", "n03.txt", "n04.txt", "n05.txt",
                           "n06.txt", "n07.txt", "n08.txt", "n09.txt", "n10.txt", "sub/b.txt"};
    const QString stray = "nuovo.txt";
    const struct {
        const char* name;
        bool local;  // the local folder empties, else the web folder
        bool answer;
        // The start of the expected question. %1 is filled in with the emptied side's folder: the
        // full path for a local one, the name for a web one.
        const char* question;
        bool withStray = false;  // the emptied side then holds one new file
        bool keepsOne = false;   // the emptied side then holds a.txt as it was, of many files
        bool emptiedByUser = false;  // a local folder emptied, else a share that did not mount
    } cases[] = {
        {"LocalePersiNo", true, false,
         "La cartella locale %1 non contiene più 12 dei 13 elementi che la sincronizzazione di "
         "cartella LocalePersiNo vi registra.",
         false, true},
        {"LocalePersiSi", true, true,
         "La cartella locale %1 non contiene più 12 dei 13 elementi che la sincronizzazione di "
         "cartella LocalePersiSi vi registra.",
         false, true},
        {"WebPersiNo", false, false,
         "La cartella WEB %1 non contiene più 12 dei 13 elementi che la sincronizzazione di "
         "cartella WebPersiNo vi registra.",
         false, true},
        {"WebPersiSi", false, true,
         "La cartella WEB %1 non contiene più 12 dei 13 elementi che la sincronizzazione di "
         "cartella WebPersiSi vi registra.",
         false, true},
        {"LocaleNo", true, false,
         "La cartella locale %1 è vuota, ma la sincronizzazione di cartella LocaleNo vi registra "
         "3 elementi."},
        {"LocaleSi", true, true,
         "La cartella locale %1 è vuota, ma la sincronizzazione di cartella LocaleSi vi registra "
         "3 elementi."},
        {"LocaleSvuotataSi", true, true,
         "La cartella locale %1 è vuota, ma la sincronizzazione di cartella LocaleSvuotataSi vi "
         "registra 3 elementi.",
         false, false, true},
        {"WebNo", false, false,
         "La cartella WEB %1 è vuota, ma la sincronizzazione di cartella WebNo vi registra 3 "
         "elementi."},
        {"WebSi", false, true,
         "La cartella WEB %1 è vuota, ma la sincronizzazione di cartella WebSi vi registra 3 "
         "elementi."},
        {"LocaleNuovoNo", true, false,
         "La cartella locale %1 non contiene nessuno dei 3 elementi che la sincronizzazione di "
         "cartella LocaleNuovoNo vi registra, solo elementi nuovi (nuovo.txt).",
         true},
        {"LocaleNuovoSi", true, true,
         "La cartella locale %1 non contiene nessuno dei 3 elementi che la sincronizzazione di "
         "cartella LocaleNuovoSi vi registra, solo elementi nuovi (nuovo.txt).",
         true},
        {"WebNuovoNo", false, false,
         "La cartella WEB %1 non contiene nessuno dei 3 elementi che la sincronizzazione di "
         "cartella WebNuovoNo vi registra, solo elementi nuovi (nuovo.txt).",
         true},
        {"WebNuovoSi", false, true,
         "La cartella WEB %1 non contiene nessuno dei 3 elementi che la sincronizzazione di "
         "cartella WebNuovoSi vi registra, solo elementi nuovi (nuovo.txt).",
         true},
    };
    // How many of the site's notes of deletions let through name `item` (a loss let through is
    // a note of another kind).
    const auto notesNaming = [](const QString& item) {
        const QString notes = qEnvironmentVariable("CORVANE_SITE_DIR") + "/accounts/" + kAccount +
                              "/sync/cartelle";
        int naming = 0;
        // Each note is a file of its own. The tab before and the newline after make the match
        // cover the whole last field, so b.txt would not be found in a line for sub%2Fb.txt.
        for (const QString& note : QDir(notes).entryList({"eliminazioni-*"}, QDir::Files)) {
            QFile file(notes + "/" + note);
            naming += file.open(QIODevice::ReadOnly) &&
                      file.readAll().contains(("\t" + item + "\n").toUtf8());
        }
        return naming;
    };
    // Notes stay on the site from one case to the next, so the expected number is a running total.
    // It becomes 1 with LocalePersiSi and 2 with LocaleSvuotataSi; the other cases leave it as it
    // was.
    int yeses = 0;
    // Mails are switched on and recorded so that a run ending as an error would leave one behind.
    // SetUp switches them off again for the next test.
    MailRecorder environment;
    gblnMailOnSyncError = true;
    // All made before the main window, whose menu lists them.
    std::map<std::string, std::unique_ptr<MountedShare>> shares;
    for (const auto& c : cases) {
        const QString local = localFolder(c.name);
        // The share is mounted over the local folder before any file is written, so the files lie
        // on the share and vanish from the folder when it is unmounted, leaving the bare mount
        // point.
        if (c.local && !c.keepsOne && !c.emptiedByUser) {
            auto& share = shares[c.name] = std::make_unique<MountedShare>(local);
            if (!share->mounted()) {
                // Leaves the whole test, cases without a share included, since the table is run as
                // one.
                GTEST_SKIP() << "only the superuser mounts a share";
            }
        }
        for (const QString& file : c.keepsOne ? many : few) {
            writeBytes(local + "/" + file, file.toUtf8());
        }
        QDir().mkpath(webStore(c.name));
        QString message;
        FolderSyncs().Crea(c.name, local, "", true, message, c.name);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList& files = c.keepsOne ? many : few;
        const QString local = scratchPath(c.name);
        // Looks the action up at each run, because the menu may have changed since the last one.
        // The ASSERT ends just this lambda, so the callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test.
        const auto runFromMenu = [&] {
            QAction* run = mainWindow().findChild<QMenu*>("kDirs")->findChild<QAction*>(
                QString("kCart") + c.name);
            ASSERT_NE(run, nullptr);
            run->trigger();
        };
        // The first run copies the files to the web folder and fills the record. Without that
        // record an empty side would have nothing to miss, and this run itself must ask nothing.
        ASSERT_NO_FATAL_FAILURE(runFromMenu());
        ASSERT_EQ(filesIn(webStore(c.name)), files) << session.shellUi.log.toStdString();
        ASSERT_EQ(questions, QStringList());

        // The side that loses its items and the side that must not lose them unasked.
        const QString emptied = c.local ? local : webStore(c.name);
        const QString other = c.local ? webStore(c.name) : local;
        if (c.keepsOne) {
            // A clean-up: a.txt stays as it was, the rest goes.
            for (const QString& file : files.mid(1)) {
                QFile::remove(emptied + "/" + file);
            }
            QDir(emptied + "/sub").removeRecursively();
        } else if (shares.count(c.name) != 0) {
            shares[c.name]->unmount();
        } else if (c.emptiedByUser) {
            // The items go while the folder itself stays the one recorded. Leaving out the . and
            // .. entries is vital here: removing .. with its content would reach above the folder.
            for (const QFileInfo& item :
                 QDir(emptied).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                item.isDir() ? QDir(item.filePath()).removeRecursively()
                             : QFile::remove(item.filePath());
            }
        } else {
            // What is left here is the web side, which is removed whole and made again as an empty
            // folder.
            QDir(emptied).removeRecursively();
            QDir().mkpath(emptied);
        }
        if (c.withStray) {
            // Of a size no recorded file has: within the second of a.txt, a file of its size
            // would be a.txt renamed.
            writeBytes(emptied + "/" + stray, "nuovo file");
        }
        // The recorders still hold the first run's output, so they are cleared to let the checks
        // below see the second run alone.
        session.shellUi.messages.clear();
        session.shellUi.styles.clear();
        session.shellUi.statusTexts.clear();
        session.shellUi.log.clear();
        // One answer is queued for the one question expected. A further question would get No and
        // then fail the count.
        answers = {c.answer};
        ASSERT_NO_FATAL_FAILURE(runFromMenu());
        ASSERT_EQ(questions.size(), 1) << questions.join("\n").toStdString();
        // A No is the operator's choice: no red box, the run says it stopped as chosen.
        if (!c.answer) {
            EXPECT_FALSE(session.shellUi.styles.contains(16))
                << session.shellUi.messages.join("|").toStdString();
            const QString stopped =
                QString("Sincronizzazione %1 interrotta come scelto dall'operatore.").arg(c.name);
            ASSERT_FALSE(session.shellUi.statusTexts.isEmpty());
            EXPECT_EQ(session.shellUi.statusTexts.last().toStdString(), stopped.toStdString());
            EXPECT_TRUE(session.shellUi.log.contains(stopped)) << session.shellUi.log.toStdString();
            EXPECT_FALSE(session.shellUi.log.contains("Errore nell"));
        }
        EXPECT_TRUE(questions.first().startsWith(
            QString::fromUtf8(c.question).arg(c.local ? local : c.name)))
            << questions.first().toStdString();
        EXPECT_TRUE(questionFlags.first() & 256) << "No is the default answer";
        // A Yes takes the recorded items for deleted and carries the new one across.
        const QStringList newOnes = c.withStray  ? QStringList{stray}
                                    : c.keepsOne ? QStringList{"a.txt"}
                                                 : QStringList();
        EXPECT_EQ(filesIn(other), c.answer ? newOnes : files) << session.shellUi.log.toStdString();
        // A Yes to a clean-up of the local folder, the very folder recorded, is noted on the
        // site, each item that went by its web name, so that the folder's other installations
        // take those deletions without asking again. A share that did not mount, empty or
        // holding only new items, or the web's side, is no one's clean-up: each other
        // installation asks.
        const bool noted = c.local && (c.keepsOne || c.emptiedByUser);
        // The question announces the note in just those cases where a Yes writes it, so the
        // operator knows what the answer does to other installations.
        EXPECT_EQ(questions.first().contains("Sì li elimina e lo annota sul sito"), noted);
        yeses += c.answer && noted ? 1 : 0;
        // The notes write an item's web name with its slash percent-encoded, hence sub%2Fb.txt for
        // sub/b.txt.
        EXPECT_EQ(notesNaming("sub%2Fb.txt"), yeses);
        questions.clear();
        questionFlags.clear();
    }
    EXPECT_EQ(environment.mails.size(), 0) << "a No is no error to mail";
}

// Two folder syncs of one web folder are two installations of it. A Yes at one of them to a
// web folder that came back empty, or to its own local folder found empty (a share that did
// not mount), is no clean-up of the other's: the other, which still holds the files and an
// edit not yet sent, asks for itself, at either priority, and its No keeps them. Its question
// says where the loss was let through at the other installation.
TEST_F(FolderWindows, AYesToALostSideAtOneInstallationLeavesTheOtherAsking) {
    const QStringList files{"a.txt", "b.txt", "c.txt", "sub/d.txt"};
    // The four cases cross the side that was lost with the two priorities. The office's name also
    // serves as the name of the web folder that both share.
    const struct {
        const char* office;
        const char* shop;
        bool webLost;  // else the office's local folder empties
        bool priority;
    } cases[] = {
        {"UfficioWebL", "NegozioWebL", true, true},
        {"UfficioWebW", "NegozioWebW", true, false},
        {"UfficioVuotoL", "NegozioVuotoL", false, true},
        {"UfficioVuotoW", "NegozioVuotoW", false, false},
    };
    // All made before the main window, whose menu lists them.
    std::map<std::string, std::unique_ptr<MountedShare>> shares;
    for (const auto& c : cases) {
        const QString office = localFolder(c.office);
        localFolder(c.shop);
        // A share is needed just where the local folder is to be lost; the other cases empty the
        // web folder directly.
        if (!c.webLost) {
            auto& share = shares[c.office] = std::make_unique<MountedShare>(office);
            if (!share->mounted()) {
                GTEST_SKIP() << "only the superuser mounts a share";
            }
        }
        for (const QString& file : files) {
            writeBytes(office + "/" + file, file.toUtf8());
        }
        QDir().mkpath(webStore(c.office));
        QString message;
        FolderSyncs().Crea(c.office, office, "", c.priority, message, c.office);
        // The same web folder as the line above, but a local folder that is still empty and gets
        // its files from its first run.
        FolderSyncs().Crea(c.shop, scratchPath(c.shop), "", c.priority, message, c.office);
    }
    const auto runFromMenu = [&](const char* name) {
        QAction* run =
            mainWindow().findChild<QMenu*>("kDirs")->findChild<QAction*>(QString("kCart") + name);
        ASSERT_NE(run, nullptr);
        run->trigger();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.office);
        const QString shop = scratchPath(c.shop);
        // The order matters: the office sends the files up, then the shop brings them down. Both
        // records are full afterwards, so either side can later notice a loss.
        ASSERT_NO_FATAL_FAILURE(runFromMenu(c.office));
        ASSERT_NO_FATAL_FAILURE(runFromMenu(c.shop));
        ASSERT_EQ(filesIn(shop), files) << session.shellUi.log.toStdString();
        ASSERT_EQ(questions, QStringList());
        // The edit exists at the shop alone from here on. Taking the empty web folder at its word
        // would destroy it, which the last check of the round rules out.
        writeBytes(shop + "/b.txt", "modifica del negozio");

        if (c.webLost) {
            QDir(webStore(c.office)).removeRecursively();
            QDir().mkpath(webStore(c.office));
        } else {
            shares[c.office]->unmount();
        }
        // The Yes is for the office. In the cases with a lost share it empties the web folder, so
        // the shop finds the web side empty in all four cases.
        answers = {true};
        ASSERT_NO_FATAL_FAILURE(runFromMenu(c.office));
        ASSERT_EQ(questions.size(), 1) << session.shellUi.log.toStdString();

        questions.clear();
        // The office's question used up the single answer, so the shop's question gets the
        // fixture's No from the empty queue.
        ASSERT_NO_FATAL_FAILURE(runFromMenu(c.shop));
        ASSERT_EQ(questions.size(), 1) << session.shellUi.log.toStdString();
        EXPECT_TRUE(questions.first().startsWith(QString("La cartella WEB %1 ").arg(c.office)))
            << questions.first().toStdString();
        // The added reason belongs to the losses that began in the office's local folder. A web
        // folder that came back empty by itself has no installation to name.
        EXPECT_EQ(questions.first().contains("; li ha persi perché un'altra installazione della "
                                             "cartella ha lasciato passare la perdita della sua "
                                             "cartella locale"),
                  !c.webLost)
            << questions.first().toStdString();
        EXPECT_EQ(filesIn(shop), files) << session.shellUi.log.toStdString();
        EXPECT_EQ(readBytes(shop + "/b.txt"), "modifica del negozio");
        questions.clear();
        questionFlags.clear();
    }
}

// Opens the editor from the list on a stored folder sync, checks which fields are locked, and
// reads the two that may change back from a new collection.
TEST_F(FolderWindows, TheListOpensTheEditorOfTheChosenFolderSyncWhereOnlyPathAndPriorityChange) {
    const QString first = localFolder("Prima");
    const QString second = localFolder("Seconda");
    QString message;
    FolderSyncs().Crea("Foto", first, "", true, message, "");
    // The folder sync has not run yet, so its row shows the bare name and can be found by it.
    selectText(*list().list(), "Foto");

    ModalScript script;
    script.then("frmCartella", [&](QWidget& editor) {
        EXPECT_FALSE(control<QLineEdit>(editor, "txtName").isEnabled());
        EXPECT_FALSE(control<QLineEdit>(editor, "txtFolderWeb").isEnabled());
        EXPECT_TRUE(control<QPushButton>(editor, "cmdSelWebFolder").isHidden());
        EXPECT_EQ(editor.windowTitle(), "Cartella  Foto");
        // Typed with a trailing slash, which saving has to drop before the path is stored.
        control<QLineEdit>(editor, "txtPath").setText(second + "/");
        // The second entry is the one that stores Priority as false, the opposite of what Crea was
        // given above.
        control<QComboBox>(editor, "cboPriorita").setCurrentIndex(1);
        click(editor, "btnOK");
    });
    // A refused opening shows no editor, so the script's single step is still unused when the
    // second call opens one.
    gblnSyncIdle = false;
    EXPECT_FALSE(list().openSelected()) << "nothing opens while a sync runs";
    gblnSyncIdle = true;
    EXPECT_TRUE(list().openSelected());
    EXPECT_TRUE(script.done());
    // A collection of its own instead of the shared gobjCartelli, so the check does not rest on
    // the object the editor has worked on.
    Cartelli reloaded;
    ASSERT_NE(reloaded.Item("Foto"), nullptr);
    EXPECT_EQ(reloaded.Item("Foto")->Path, second) << "one trailing separator is dropped";
    EXPECT_FALSE(reloaded.Item("Foto")->Priority);
}

// Covers the commands of the main window that act on the list: showing and hiding it, following
// the interface language, and deleting the selected folder sync.
TEST_F(FolderWindows, TheMainWindowShowsAndHidesTheListAndDeletesTheSelectedFolderSync) {
    QString message;
    FolderSyncs().Crea("Foto", localFolder("Foto"), "", true, message, "");
    FolderSyncs().Crea("Video", localFolder("Video"), "", true, message, "");
    MainWindow& main = mainWindow();
    QMenu* runs = main.findChild<QMenu*>("kDirs");
    // Reads the action names from the menu at each call, so the same lambda serves before and
    // after the deletion.
    const auto runKeys = [runs] {
        QStringList keys;
        for (const QAction* action : runs->actions()) {
            keys.append(action->objectName());
        }
        return keys;
    };
    EXPECT_EQ(runKeys(), QStringList({"kCartFoto", "kCartVideo"}));
    EXPECT_EQ(list().list()->count(), 2);

    QAction* view = main.findChild<QAction*>("kVizualizzaCartelli");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isEnabled());
    EXPECT_TRUE(view->isChecked());
    // The action toggles: its check mark goes with the list's visibility, also when the list is
    // closed by its own button.
    view->trigger();
    EXPECT_TRUE(list().isHidden());
    view->trigger();
    EXPECT_FALSE(list().isHidden());
    list().close();
    EXPECT_TRUE(list().isHidden()) << "its own close button only hides the list";
    EXPECT_FALSE(view->isChecked());

    main.ChangeLanguage("english");
    // Gives events posted by the language change their turn before the title is read.
    QApplication::processEvents();
    EXPECT_EQ(list().windowTitle(), "Folders") << "the list follows the interface language";
    main.ChangeLanguage("italian");
    QApplication::processEvents();
    EXPECT_EQ(list().windowTitle(), "Cartelle");

    selectText(*list().list(), "Foto");
    answers = {false};
    // The command returns true for a No as well, so whether anything was deleted is read from the
    // collection.
    EXPECT_TRUE(main.uiMenuClick("kEliminaC"));
    EXPECT_EQ(Cartelli().Count(), 2) << "No keeps it";
    answers = {true};
    EXPECT_TRUE(main.uiMenuClick("kEliminaC"));
    EXPECT_EQ(Cartelli().Elenco(), QStringList({"Video"}));
    EXPECT_EQ(list().list()->count(), 1);
    // The deletion has to reach all three places: the stored definitions, the visible list and the
    // run menu.
    EXPECT_EQ(runKeys(), QStringList({"kCartVideo"}));
}

// Each row is one click on OK in a new editor. A row tells whether a folder sync results, whether
// the editor stays open for another try, and which message appears.
TEST_F(FolderWindows, TheEditorsOkCreatesAsAnsweredAndTellsWhyACreationFailed) {
    const QString used = localFolder("Usata");
    QString message;
    FolderSyncs().Crea("Prima", used, "", true, message, "");
    struct Case {
        const char* what;
        const char* name;
        QString path;
        const char* webFolder;
        QList<bool> answers;
        bool created;
        bool stillOpen;
        const char* shown;  // the start of the one message shown, "" for none
    };
    // The rows build on each other. Intera can be created in the second because the No in the
    // first stored nothing, and the third fails because its local folder already belongs to Prima.
    const Case cases[] = {
        {"no web folder, No", "Intera", localFolder("Intera"), "", {false}, false, true, ""},
        {"no web folder, Yes", "Intera", localFolder("Intera"), "", {true}, true, false, ""},
        {"a folder another one has",
         "Doppia",
         used,
         "Nuova\\2024",
         {},
         false,
         true,
         "Nome cartella invalido!\n"},
    };
    for (const Case& c : cases) {
        session.shellUi.messages.clear();
        answers = c.answers;
        // Shown without a modal loop, so the click returns here and isVisible() tells whether OK
        // closed the editor.
        frmCartella editor;
        control<QLineEdit>(editor, "txtName").setText(c.name);
        control<QLineEdit>(editor, "txtPath").setText(c.path);
        control<QLineEdit>(editor, "txtFolderWeb").setText(c.webFolder);
        editor.show();
        click(editor, "btnOK");
        EXPECT_EQ(Cartelli().Item(c.name) != nullptr, c.created) << c.what;
        EXPECT_EQ(editor.isVisible(), c.stillOpen) << c.what;
        if (QString::fromLatin1(c.shown).isEmpty()) {
            EXPECT_EQ(session.shellUi.messages, QStringList()) << c.what;
        } else {
            ASSERT_EQ(session.shellUi.messages.size(), 1) << c.what;
            EXPECT_TRUE(session.shellUi.messages[0].startsWith(c.shown))
                << c.what << ": " << session.shellUi.messages[0].toStdString();
            // A message longer than the expected start has the reason after it.
            EXPECT_GT(session.shellUi.messages[0].size(), qsizetype(strlen(c.shown)))
                << "the reason follows";
        }
    }
    // The definition made by the Yes has no web folder of its own.
    EXPECT_EQ(Cartelli().Item("Intera")->WEBFolder, "");
    EXPECT_TRUE(QFileInfo(webStore("Nuova/2024")).isDir())
        << "the web folder is made before the creation is refused";
}

// The backslash is turned into a slash before the check, so "Sync\run1" has the reserved first
// segment whatever its letter case. Nothing may be stored, and nothing made on the site.
TEST_F(FolderWindows, AFolderSyncOnTheSitesExchangeAreaIsRefused) {
    frmCartella editor;
    control<QLineEdit>(editor, "txtName").setText("Scambio");
    control<QLineEdit>(editor, "txtPath").setText(localFolder("Scambio"));
    control<QLineEdit>(editor, "txtFolderWeb").setText("Sync\\run1");
    editor.show();
    click(editor, "btnOK");
    EXPECT_EQ(session.shellUi.messages, QStringList({"Nome cartella invalido!"}));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Cartelli().Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(webStore("Sync")));
}

// A folder sync runs as "/NAME/c": a name that line or the site's code page cannot carry is
// refused at OK, before any web folder is made.
TEST_F(FolderWindows, ANameARunCannotCarryIsRefusedAtOk) {
    // The first two names hold characters outside the site's code page; the last two hold a
    // separator, which would break up the "/NAME/c" line.
    for (const char* name : {"Ünïcødé 漢字", "Emoji 😀", "Foto/2024", "Foto\\2024"}) {
        SCOPED_TRACE(name);
        session.shellUi.messages.clear();
        frmCartella editor;
        control<QLineEdit>(editor, "txtName").setText(QString::fromUtf8(name));
        control<QLineEdit>(editor, "txtPath").setText(localFolder("Nomi"));
        control<QLineEdit>(editor, "txtFolderWeb").setText("Nomi");
        editor.show();
        click(editor, "btnOK");
        ASSERT_EQ(session.shellUi.messages.size(), 1);
        EXPECT_TRUE(session.shellUi.messages[0].startsWith("Il nome non può contenere"))
            << session.shellUi.messages[0].toStdString();
        EXPECT_TRUE(editor.isVisible());
        // Holds in each round, so no refused name leaves a definition that would make the next
        // round fail for another reason.
        EXPECT_EQ(Cartelli().Count(), 0);
    }
    // One check after the loop is enough, as all four rounds name the same web folder.
    EXPECT_FALSE(QFileInfo::exists(webStore("Nomi")));
}

// Needs neither the site nor a database, so it stands outside the fixture and records the messages
// through an interface of its own.
TEST(LocalFolderPicker, OkTakesTheShownFolderOnlyWhileTheDriveCanBeRead) {
    RecordingShellUi operatorUi;
    ScopedShellUi installed(operatorUi);
    const QString folder = scratchPath("scelta");
    QDir().mkpath(folder);
    frmSelectDir picker;
    picker.setDirectory(folder);
    picker.show();
    // A path that does not exist plays the drive that cannot be read. The folder list is hidden,
    // and OK is refused even though a valid folder was set before.
    picker.chooseDrive(scratchPath("non-montato"));
    EXPECT_TRUE(control<QWidget>(picker, "Dir1").isHidden());
    click(picker, "btnOK");
    EXPECT_EQ(operatorUi.messages, QStringList({"Seleziona prima una cartella"}));
    EXPECT_TRUE(picker.isVisible());
    // WasCancel is true from the start and turns false just when OK is accepted, so a dialog
    // closed in any other way counts as cancelled.
    EXPECT_TRUE(picker.WasCancel);

    // Setting a readable folder brings the list back and makes OK work again in the same dialog.
    picker.setDirectory(folder);
    EXPECT_FALSE(control<QWidget>(picker, "Dir1").isHidden());
    click(picker, "btnOK");
    EXPECT_FALSE(picker.WasCancel);
    EXPECT_EQ(picker.Dir, folder);

    frmSelectDir cancelled;
    cancelled.setDirectory(folder);
    click(cancelled, "btnCancel");
    EXPECT_TRUE(cancelled.WasCancel);
    // The folder that was set is not handed out after a cancel: Dir stays empty.
    EXPECT_EQ(cancelled.Dir, QString());
}

// On Linux /x/Docs and /x/docs are two folders: each can have its own folder sync.
TEST_F(FolderWindows, LocalFoldersThatDifferByLetterCaseAreTwoFolderSyncs) {
    const QString upper = localFolder("Docs");
    const QString lower = localFolder("docs");
    QString message;
    EXPECT_NO_THROW(FolderSyncs().Crea("Maiuscole", upper, "", true, message, ""));
    EXPECT_NO_THROW(FolderSyncs().Crea("Minuscole", lower, "", true, message, ""));
    EXPECT_THROW(FolderSyncs().Crea("Doppia", lower, "", true, message, ""), CorvaneError)
        << "the same folder twice is still refused";
    // The refused third call must have left no definition behind.
    EXPECT_EQ(Cartelli().Count(), 2);
}

// Each row queues answers and counts the questions. The first question is about the definition;
// two more follow when it has a web folder, and that folder goes only if all three are answered
// Yes.
TEST_F(FolderWindows, DeletingAsksOnceWithoutWebFolderAndTwiceMoreBeforeTheWebFolderGoes) {
    struct Case {
        const char* what;
        const char* webFolder;
        QList<bool> answers;
        int questionsAsked;
        bool definitionGone;
        bool webFolderGone;
    };
    const Case cases[] = {
        {"no to the first question", "Alfa", {false}, 1, false, false},
        {"no web folder", "", {true}, 1, true, false},
        {"the web folder kept", "Alfa", {true, true, false}, 3, true, false},
        {"the web folder deleted", "Alfa", {true, true, true}, 3, true, true},
    };
    for (const Case& c : cases) {
        // The loaded collection and the stored rows are both cleared, because each round creates
        // Alfa again and would otherwise meet the one an earlier round kept.
        gobjCartelli.reset();
        execute("DELETE FROM PRG_Cartelli");
        // The folder exists in each round, also where the folder sync has no web folder. In that
        // case one question is asked and the folder must still be there afterwards.
        QDir().mkpath(webStore("Alfa"));
        QString message;
        FolderSyncs().Crea("Alfa", localFolder("Alfa"), "", true, message, c.webFolder);
        frmCartella editor;
        // Puts the editor on the stored folder sync; without this call it is in creation mode, as
        // in the last lines of this test.
        ASSERT_TRUE(editor.setCartella("Alfa"));
        questions.clear();
        answers = c.answers;
        click(editor, "btnDel");
        EXPECT_EQ(questions.size(), c.questionsAsked) << c.what;
        EXPECT_EQ(Cartelli().Item("Alfa") == nullptr, c.definitionGone) << c.what;
        EXPECT_EQ(!QFileInfo::exists(webStore("Alfa")), c.webFolderGone) << c.what;
    }
    frmCartella creating;
    questions.clear();
    answers = {true};
    click(creating, "btnDel");
    EXPECT_EQ(questions.size(), 1) << "creation mode asks, then deletes nothing";
}

// Deleting a folder sync, from the main window's command or from its editor, names its
// scheduled tasks in the question and gives the lines that take them out of cron and systemd:
// pasted into a shell, they leave the tasks of another folder sync, of a sync of the same
// name, and the user's own lines.
TEST_F(FolderWindows, DeletingAFolderSyncNamesItsTasksAndGivesTheirRemovalLines) {
    const ScopedTaskTeller teller;
    RecordingUi operatorUi;
    // Takes the place of the session's interface until the end of the test, so the notice is read
    // from operatorUi.
    ScopedShellUi installed(operatorUi);
    const struct {
        const char* how;
        std::function<void()> deleteFoto;
    } cases[] = {
        {"the main window's command",
         [this] {
             selectText(*list().list(), "Foto");
             EXPECT_TRUE(mainWindow().uiMenuClick("kEliminaC"));
         }},
        {"the editor",
         [] {
             frmCartella editor;
             ASSERT_TRUE(editor.setCartella("Foto"));
             click(editor, "btnDel");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The window and the loaded collection are dropped before the rows are deleted by SQL,
        // which neither would notice. Both ways of deleting thus start from the same two folder
        // syncs.
        window.reset();
        gobjCartelli.reset();
        execute("DELETE FROM PRG_Cartelli");
        execute("DELETE FROM Scheduler");
        QString message;
        FolderSyncs().Crea("Foto", localFolder("Foto"), "", true, message, "");
        FolderSyncs().Crea("Video", localFolder("Video"), "", true, message, "");
        // Tasks 1 and 2 belong to folder syncs, which SWay 'c' marks, and task 3 to a sync that is
        // also called Foto. Just the first may go with the folder sync. Its time 2.3 is shown as
        // 2.30 in the question.
        execute(
            "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
            "(1, 'Foto', 'c', 'daily', 2.3, 2.3, '2026-03-06'), "
            "(2, 'Video', 'c', 'daily', 3, 3, '2026-03-06'), "
            "(3, 'Foto', 's', 'daily', 4, 4, '2026-03-06')");
        RemovalShell shell = RemovalShell::withTasks(*gcnnLocale, {1, 2, 3}, {1});
        questions.clear();
        operatorUi.messages.clear();
        answers = {true};
        c.deleteFoto();

        // One question, as Foto has no web folder. The task is named in that same question rather
        // than in one of its own.
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(
            questions[0].endsWith("\r\n\r\nViene cancellata anche 1 attività "
                                  "pianificata:\r\n- Foto: ogni giorno alle 2.30"))
            << questions[0].toStdString();
        EXPECT_EQ(Cartelli().Elenco(), QStringList({"Video"}));
        ASSERT_EQ(operatorUi.messages.size(), 1);
        const QString notice = operatorUi.messages[0];
        EXPECT_TRUE(notice.startsWith("È stata cancellata anche 1 attività pianificata."))
            << notice.toStdString();
        // The lines are taken from the message as the operator would copy them and are run, so the
        // checks below look at their effect and not at their wording.
        shell.run(removalLinesOf(notice));
        EXPECT_EQ(shell.crontab(), shell.kept);
        // The units of the deleted folder sync's task are gone, while those of Video and of the
        // sync with the same name remain.
        EXPECT_FALSE(shell.hasUnits(shell.units[0]));
        EXPECT_TRUE(shell.hasUnits(shell.units[1]));
        EXPECT_TRUE(shell.hasUnits(shell.units[2]));
    }
}

// Works the picker mostly through direct calls: creating folders, refused names, choosing with no
// selection, cancelling, and a listing that the site refuses.
TEST_F(FolderWindows, TheWebPickerRefusesBadNamesAndFolderThatExistAndTellsAFailedListing) {
    QDir().mkpath(webStore("a/b"));
    frmWebFolder picker;
    ASSERT_TRUE(picker.load()) << session.shellUi.messages.join("\n").toStdString();
    ASSERT_TRUE(picker.selectKey("a/b"));
    picker.createFolder("x");
    EXPECT_TRUE(QFileInfo(webStore("a/b/x")).isDir());
    EXPECT_TRUE(picker.selectKey("a/b/x"));
    // The selection moved to the new folder, so a/b is selected again. Otherwise the second x
    // would be made inside a/b/x and would not be a duplicate.
    picker.selectKey("a/b");
    picker.createFolder("x");
    // Refused for its colon before a folder is made, as the check on the disk confirms.
    picker.createFolder("c:d");
    EXPECT_EQ(session.shellUi.messages,
              QStringList({"Questa cartella esiste già!", "Nome cartella invalido!"}));
    EXPECT_FALSE(QFileInfo::exists(webStore("a/b/c:d")));

    // Seleziona with nothing selected keeps the dialog open; Annulla chooses nothing.
    frmWebFolder choosing;
    // The constructor does not fetch the listing. load() does, and returns false when that fails.
    ASSERT_TRUE(choosing.load());
    choosing.show();
    click(choosing, "cmdSelect");
    EXPECT_TRUE(choosing.isVisible());
    EXPECT_EQ(session.shellUi.messages.last(), "Seleziona prima una cartella!");
    click(choosing, "cmdAnnulla");
    EXPECT_TRUE(choosing.blnWasAnnulla);
    EXPECT_EQ(choosing.strReturnPath, "");

    gstrLanguage = "english";
    frmWebFolder english;
    ASSERT_TRUE(english.load());
    saveScreen(english, "frmWebFolder", "en");

    // Replaces the password the session set, so the next listing is refused. load() then returns
    // false, sets blnErroreInLoad and shows the error as a message.
    gstrWebPasswd = "wrong";
    session.webUi.answers = {};
    frmWebFolder refused;
    EXPECT_FALSE(refused.load());
    EXPECT_TRUE(refused.blnErroreInLoad);
    ASSERT_FALSE(session.shellUi.messages.isEmpty());
    EXPECT_TRUE(session.shellUi.messages.last().startsWith("Errore :"))
        << session.shellUi.messages.last().toStdString();
}

// Once a folder sync's web folder was made under the upload area, the site lists that area's
// own folder too: the next editor's picker still opens, showing the area once with its folders
// under it, from which the operator picks the existing folder or makes a second one.
TEST_F(FolderWindows, TheNextFolderSyncPicksItsWebFolderUnderTheUploadArea) {
    const QString area = "*upload_download*";
    // The first round's folder syncs stay in the database, so the second round uses other names
    // along with the other language.
    const struct {
        const char* language;
        const char* screen;
        const char* first;
        const char* second;
    } cases[] = {{"italian", "it", "Prima", "Seconda"}, {"english", "en", "First", "Second"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = c.language;
        std::error_code ignored;
        // Emptied as in SetUp, because the expected tree of each round holds that round's folders
        // alone.
        std::filesystem::remove_all(QFile::encodeName(webStore()).toStdString(), ignored);
        QDir().mkpath(webStore());
        const QString first = area + "/" + c.first;
        const QString second = area + "/" + c.second;
        {
            // The block ends this picker before the editor opens its own, which then has to read
            // the new folder from the site.
            frmWebFolder picker;
            ASSERT_TRUE(picker.load()) << session.shellUi.messages.join("\n").toStdString();
            ASSERT_TRUE(picker.selectKey(area));
            picker.createFolder(c.first);
        }
        ASSERT_TRUE(QFileInfo(webStore(first)).isDir());
        QString message;
        FolderSyncs().Crea(c.first, localFolder(c.first), "", true, message, first);
        session.shellUi.messages.clear();

        // The area's node and the texts of its folders, as the picker shows them.
        const auto shownTree = [](QWidget& picker) {
            const auto& tree = control<QTreeWidget>(picker, "tvwWeb");
            QStringList shown;
            // Goes two levels deep, which is as far as this tree reaches. A child is written with
            // its parent in front, such as "UPLOAD DOWNLOAD > Prima", so a folder under the wrong
            // node would show.
            for (int i = 0; i < tree.topLevelItemCount(); ++i) {
                const QTreeWidgetItem* top = tree.topLevelItem(i);
                shown.append(top->text(0));
                for (int j = 0; j < top->childCount(); ++j) {
                    shown.append(top->text(0) + " > " + top->child(j)->text(0));
                }
            }
            return shown;
        };
        // The editor opens the web picker twice, and the two frmWebFolder steps are used in turn:
        // the first picks the folder that exists, the second makes another one and picks that.
        ModalScript script;
        script
            .then("frmCartella",
                  [&](QWidget& editor) {
                      control<QLineEdit>(editor, "txtName").setText(c.second);
                      control<QLineEdit>(editor, "txtPath").setText(localFolder(c.second));
                      click(editor, "cmdSelWebFolder");
                      EXPECT_EQ(control<QLineEdit>(editor, "txtFolderWeb").text().toStdString(),
                                first.toStdString());
                      // The second choice replaces the first in the field, so it is `second` that
                      // the folder sync is created with.
                      click(editor, "cmdSelWebFolder");
                      EXPECT_EQ(control<QLineEdit>(editor, "txtFolderWeb").text().toStdString(),
                                second.toStdString());
                      saveScreen(editor, "frmCartella_upload", c.screen);
                      click(editor, "btnOK");
                  })
            .then("frmWebFolder",
                  [&](QWidget& picker) {
                      // The area appears once although the site now also lists its own folder, and
                      // its child hangs under the fixed node.
                      EXPECT_EQ(shownTree(picker),
                                QStringList({"SITO", "UPLOAD DOWNLOAD",
                                             QString("UPLOAD DOWNLOAD > ") + c.first}));
                      ASSERT_TRUE(static_cast<frmWebFolder&>(picker).selectKey(first));
                      click(picker, "cmdSelect");
                  })
            .then("frmWebFolder",
                  [&](QWidget& picker) {
                      auto& web = static_cast<frmWebFolder&>(picker);
                      ASSERT_TRUE(web.selectKey(area));
                      // Opens the QInputDialog handled by the last step and returns when that is
                      // accepted, so the new key can be selected on the next line.
                      click(picker, "cmdNewFolder");
                      ASSERT_TRUE(web.selectKey(second)) << "the new folder joins the tree";
                      EXPECT_EQ(shownTree(picker),
                                QStringList({"SITO", "UPLOAD DOWNLOAD",
                                             QString("UPLOAD DOWNLOAD > ") + c.first,
                                             QString("UPLOAD DOWNLOAD > ") + c.second}));
                      saveScreen(picker, "frmWebFolder_upload", c.screen);
                      click(picker, "cmdSelect");
                  })
            .then("QInputDialog", [&](QWidget& dialog) {
                auto& input = static_cast<QInputDialog&>(dialog);
                input.setTextValue(c.second);
                input.accept();
            });
        ASSERT_TRUE(mainWindow().uiMenuClick("kNewCartella"));
        EXPECT_TRUE(script.done());
        EXPECT_EQ(script.unexpected.join("|").toStdString(), "");
        EXPECT_EQ(session.shellUi.messages.join("|").toStdString(), "") << "no box, no refusal";
        EXPECT_TRUE(QFileInfo(webStore(second)).isDir());
        Cartella* made = gobjCartelli->Item(c.second);
        ASSERT_NE(made, nullptr);
        // The stored web folder is the full key, area name included.
        EXPECT_EQ(made->WEBFolder, second);
    }
}

// Saving exclusions must remove the rows of the excluded subfolders from the three work tables of
// the folder sync, and no others. A list that cannot be stored must leave the former one
// untouched.
TEST_F(FolderWindows, SavedExclusionsClearTheWorkTablesBelowTheSubfolderOnly) {
    const QString local = localFolder("Sito");
    // Images2 begins with the name Images, so it shows whether the rows are matched by whole
    // folder names or by a mere prefix.
    for (const char* sub : {"Images", "Images2", "Testi"}) {
        QDir().mkpath(local + "/" + sub);
    }
    QString message;
    // Creating the folder sync also makes its tables, dir_Sito, web_Sito and Dync_Sito, which are
    // filled by hand below.
    FolderSyncs().Crea("Sito", local, "", true, message, "");
    // Names in dir_Sito use backslashes, those in web_Sito and Dync_Sito slashes. Clearing has to
    // cope with both separators.
    for (const char* name :
         {"Images", "Images\\logo.png", "Images2", "Images2\\x.png", "Testi", "a_b\\f", "axb\\f"}) {
        execute(QString("INSERT INTO dir_Sito VALUES ('%1', 0, 0, 'S')").arg(name));
    }
    for (const char* name :
         {"Images", "Images/logo.png", "Images2", "Images2/x.png", "a_b/f", "axb/f"}) {
        execute(QString("INSERT INTO web_Sito VALUES ('%1', 0, 0, 'S')").arg(name));
        execute(QString("INSERT INTO Dync_Sito VALUES ('%1', 0, 'I', 'L')").arg(name));
    }
    // Stored before the window is made, so it has to open with Testi already among the excluded
    // names.
    execute("INSERT INTO Prg_ExcludeFolders VALUES ('Sito', 'Testi')");

    frmExcludeFolders dialog("Sito", local, false);
    // All three subfolders on the disk are offered, also Testi, which is excluded already.
    EXPECT_EQ(control<QListWidget>(dialog, "lvwSub").count(), 3);
    EXPECT_EQ(dialog.excludedNames(), QStringList({"Testi"}));
    selectText(control<QListWidget>(dialog, "lvwSub"), "Images");
    click(dialog, "cmdTo");
    // The second click tries to add Images again and must change nothing.
    click(dialog, "cmdTo");
    control<QLineEdit>(dialog, "txtAltri").setText("   ");
    click(dialog, "cmdAltri");
    // The apostrophe would end a quoted SQL text early, so this name has to come back whole from
    // the table.
    control<QLineEdit>(dialog, "txtAltri").setText("L'altra");
    click(dialog, "cmdAltri");
    control<QLineEdit>(dialog, "txtAltri").setText("a_b");
    click(dialog, "cmdAltri");
    EXPECT_EQ(dialog.excludedNames(), QStringList({"Testi", "Images", "L'altra", "a_b"}))
        << "a name already there and a blank name are not added";
    click(dialog, "cmdSave");

    const QStringList stored{"Testi", "Images", "L'altra", "a_b"};
    EXPECT_EQ(corvane::folders::ExcludedSubfolders("Sito"), stored);
    // Reads the names back in the table's own order. The expected lists have axb before Images2,
    // so the column sorts without regard to letter case.
    const auto names = [this](const char* table) {
        QStringList rows;
        QSqlQuery query(gcnnLocale->Database());
        query.exec(QString("SELECT fname FROM %1 ORDER BY fname").arg(table));
        while (query.next()) {
            rows.append(query.value(0).toString());
        }
        return rows;
    };
    // "_" in a name is a plain character, not a wildcard: axb stays.
    EXPECT_EQ(names("dir_Sito"), QStringList({"axb\\f", "Images2", "Images2\\x.png"}));
    EXPECT_EQ(names("web_Sito"), QStringList({"axb/f", "Images2", "Images2/x.png"}));
    EXPECT_EQ(names("Dync_Sito"), QStringList({"axb/f", "Images2", "Images2/x.png"}));

    // A name the table refuses leaves the stored list as it was.
    QString error;
    // The 101 letters are more than the table takes. Nuova would be accepted by itself, but it is
    // not kept either, so the list is stored as a whole or not at all.
    EXPECT_FALSE(
        corvane::folders::SaveExcludedSubfolders("Sito", {"Nuova", QString(101, 'x')}, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(corvane::folders::ExcludedSubfolders("Sito"), stored);

    // The same through the window: the message, the dialog stays open, nothing changes.
    frmExcludeFolders tooLong("Sito", local, false);
    control<QLineEdit>(tooLong, "txtAltri").setText(QString(101, 'x'));
    // The window accepts the long name into its list; the refusal comes when it is saved.
    click(tooLong, "cmdAltri");
    tooLong.show();
    click(tooLong, "cmdSave");
    EXPECT_TRUE(tooLong.isVisible());
    EXPECT_TRUE(session.shellUi.messages.last().startsWith("SaveUpdate:"));
    EXPECT_EQ(corvane::folders::ExcludedSubfolders("Sito"), stored);

    // The language is read when a window is made, so it is set before the windows whose English
    // screens are saved here.
    gstrLanguage = "english";
    frmExcludeFolders english("Sito", local, false);
    saveScreen(english, "frmExcludeFolders", "en");
    frmSelectDir picker;
    picker.setDirectory(local);
    saveScreen(picker, "frmSelectDir", "en");
    frmCartella editor;
    // Loads the stored folder sync, so the saved screen shows the editor filled in rather than in
    // creation mode.
    ASSERT_TRUE(editor.setCartella("Sito"));
    saveScreen(editor, "frmCartella", "en");
    saveScreen(mainWindow(), "frmDirs", "en");
}

}  // namespace
