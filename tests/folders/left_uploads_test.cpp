#include <QSqlQuery>
#include <functional>

#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_files.h"
#include "tests/folders/folders_fixture.h"

namespace {

int uploadNotes() {
    QSqlQuery notes(gcnnLocale->Database());
    return notes.exec("SELECT count(*) FROM PRG_CartelliInvii") && notes.next()
               ? notes.value(0).toInt()
               : -1;
}

// A run stopped between the site's confirmation of a small file and its own record leaves
// the local change marked, the site's copy of the file, and the note of the copy it sent.
// The next run tells that copy from a change made on the web by its content alone, where the
// web side wins conflicts.
TEST_F(FoldersTest, TheCopyAStoppedRunLeftOnTheWebIsToldFromAChangeMadeThereByItsContent) {
    struct Case {
        const char* what;
        bool editedLocally;
        bool changedOnTheWeb;
    };
    const Case cases[] = {
        {"the local file still holds the copy", false, false},
        {"the local file was edited since", true, false},
        {"the web copy was changed since, and the local file too", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Lasciata%1").arg(++n);
        const QString local = localFolder(name);
        const QString web = QStringLiteral("lasciata %1").arg(n);
        QDir(webStore(web)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(web)));
        writeBytes(local + "/a.txt", "prima");
        Cartelli cartelli;
        QString err;
        Cartella* cartella = cartelli.Crea(name, local, "", false, err, web);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        // The stopped run: its local scan marked the change, the site stored the copy.
        const QByteArray copy = randomBytes(3000);
        writeBytes(local + "/a.txt", copy, 120);
        mstrCartellaName = name;
        ASSERT_TRUE(DirSync_LocalToWEB(*cartella));
        const auto sent = corvane::folders::ReadOutgoingCopy(local + "/a.txt");
        ASSERT_TRUE(sent);
        corvane::folders::RecordUploadIntent(name, "a.txt", *sent);
        writeBytes(webStore(web) + "/a.txt", copy, 60);

        QByteArray expected = copy;
        if (c.editedLocally) {
            expected = randomBytes(2000);
            writeBytes(local + "/a.txt", expected, 240);
        }
        if (c.changedOnTheWeb) {
            expected = randomBytes(2500);
            writeBytes(webStore(web) + "/a.txt", expected, 300);
        }
        const QDateTime webTime = QFileInfo(webStore(web) + "/a.txt").lastModified();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(readBytes(local + "/a.txt"), expected);
        EXPECT_EQ(readBytes(webStore(web) + "/a.txt"), expected);
        if (!c.editedLocally) {
            EXPECT_EQ(QFileInfo(webStore(web) + "/a.txt").lastModified(), webTime)
                << "the copy was sent again";
        }
        EXPECT_EQ(uploadNotes(), 0);

        // Settled: a further run moves nothing.
        const QDateTime settled = QFileInfo(webStore(web) + "/a.txt").lastModified();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(QFileInfo(webStore(web) + "/a.txt").lastModified(), settled);
        EXPECT_EQ(readBytes(local + "/a.txt"), expected);
    }
}

// A folder sync with a local folder and an empty web folder of its own for each case, and the
// checks of what a run left on both sides.
class LeftUploadsTest : public FoldersTest {
  protected:
    // The folder sync `name` of a fresh local folder and the fresh web folder `web`, whose file
    // `file` the test writes at localFile and webFile.
    Cartella* freshFolderSync(Cartelli& cartelli, const QString& name, const QString& web,
                              const QString& file, bool localWins) {
        const QString local = localFolder(name);
        QDir(webStore(web)).removeRecursively();
        QDir().mkpath(webStore(web));
        localFile = local + u'/' + file;
        webFile = webStore(web) + u'/' + file;
        QString err;
        return cartelli.Crea(name, local, "", localWins, err, web);
    }

    // Both sides hold `expected` ("<missing>": no file) and no note is left; a further run
    // moves nothing.
    void expectSettled(Cartella& cartella, const QByteArray& expected) {
        EXPECT_TRUE(readBytes(localFile) == expected) << "the local file";
        EXPECT_TRUE(readBytes(webFile) == expected) << "the web file";
        EXPECT_EQ(uploadNotes(), 0);
        const QDateTime settled = QFileInfo(webFile).lastModified();
        ASSERT_TRUE(cartella.Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(QFileInfo(webFile).lastModified(), settled);
        EXPECT_TRUE(readBytes(localFile) == expected) << "the local file, settled";
    }

    QString localFile;
    QString webFile;
};

// A run stopped inside the upload of a large file leaves the file's web row saying that the
// upload is under way ("P"), and the note of the copy it sent; a run stopped under a version
// that kept no note left the row alone. Whatever the web did meanwhile, a change or a
// deletion, meets the local change in the conflict rule as it would without the stop; the
// local change is sent again as it stands only while the web holds nothing new.
TEST_F(LeftUploadsTest, AnUploadInPartsLeftUnderWayNeverHidesTheWebsChangeOrDeletion) {
    enum class Web { Unchanged, Changed, Deleted };
    enum class Kept { Local, Web, Nothing };
    struct Case {
        const char* what;
        bool noted;
        bool newOnTheWeb;  // the web held no copy before the upload
        Web web;
        bool localWins;
        Kept kept;
    };
    const Case cases[] = {
        {"noted, the web unchanged", true, false, Web::Unchanged, false, Kept::Local},
        {"noted, the file new on the web", true, true, Web::Unchanged, false, Kept::Local},
        {"noted, changed on the web", true, false, Web::Changed, false, Kept::Web},
        {"noted, deleted on the web", true, false, Web::Deleted, false, Kept::Nothing},
        {"noted, deleted on the web, the local side wins", true, false, Web::Deleted, true,
         Kept::Local},
        {"no note, the web unchanged", false, false, Web::Unchanged, false, Kept::Local},
        {"no note, the file new on the web", false, true, Web::Unchanged, false, Kept::Local},
        {"no note, changed on the web", false, false, Web::Changed, false, Kept::Web},
        {"no note, changed on the web, the local side wins", false, false, Web::Changed, true,
         Kept::Local},
        {"no note, deleted on the web", false, false, Web::Deleted, false, Kept::Nothing},
    };
    const qsizetype size = 2 * UploadPartSize() + 4321;  // three parts
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Sospesa%1").arg(++n);
        Cartelli cartelli;
        Cartella* cartella = freshFolderSync(cartelli, name, QStringLiteral("sospesa %1").arg(n),
                                             "grande.bin", c.localWins);
        if (!c.newOnTheWeb) {
            writeBytes(localFile, randomBytes(size));
        }
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        // The stopped run: its local scan marked the change; the upload was under way.
        const QByteArray mine = randomBytes(size + 1);
        writeBytes(localFile, mine, 120);
        mstrCartellaName = name;
        ASSERT_TRUE(DirSync_LocalToWEB(*cartella));
        if (c.noted) {
            ASSERT_TRUE(corvane::folders::RecordPartedUploadIntent(name, "grande.bin", localFile,
                                                                   UploadPartSize()));
        }
        execute(c.newOnTheWeb
                    ? QStringLiteral("insert into web_%1 (fname, last_modif, dtype, status) "
                                     "values ('grande.bin', 0, 0, 'P')")
                          .arg(name)
                    : QStringLiteral("update web_%1 set status = 'P' where fname = 'grande.bin'")
                          .arg(name));

        const QByteArray theirs = randomBytes(size + 2);
        if (c.web == Web::Changed) {
            writeBytes(webFile, theirs, 300);
        } else if (c.web == Web::Deleted) {
            ASSERT_TRUE(QFile::remove(webFile));
        }
        session.shellUi.log.clear();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        const QByteArray expected = c.kept == Kept::Local ? mine
                                    : c.kept == Kept::Web ? theirs
                                                          : QByteArray("<missing>");
        ASSERT_NO_FATAL_FAILURE(expectSettled(*cartella, expected));
    }
}

// Forwards to the session's recording interface, and calls `action` once, when the first log
// line holding `trigger` is written: what another installation does at that moment of a run.
class LogLineHook final : public ShellUi {
  public:
    LogLineHook(ShellUi& next, QString trigger, std::function<void()> action)
        : next_(next), trigger_(std::move(trigger)), action_(std::move(action)) {}

    QString logText() const override { return next_.logText(); }
    void setLogText(const QString& text) override { next_.setLogText(text); }
    void prependLogText(const QString& text) override {
        next_.prependLogText(text);
        fire(text);
    }
    void appendLogText(const QString& text) override {
        next_.appendLogText(text);
        fire(text);
    }
    void setStatusPicture(int picture) override { next_.setStatusPicture(picture); }
    void setStatusText(const QString& text) override { next_.setStatusText(text); }
    void showMessage(const QString& prompt, int style, const QString& title) override {
        next_.showMessage(prompt, style, title);
    }
    void showWait() override { next_.showWait(); }
    void hideWait() override { next_.hideWait(); }
    void processEvents() override { next_.processEvents(); }

  private:
    void fire(const QString& text) {
        if (action_ && text.contains(trigger_)) {
            std::exchange(action_, nullptr)();
        }
    }

    ShellUi& next_;
    QString trigger_;
    std::function<void()> action_;
};

// The site, asked after a failed answer to an upload's last part, holds the whole copy: the
// upload counts as stored, though no time came with it. Another installation's upload of the
// file, of the same size, may land before the run lists the web folder at its end; that later
// version is a change of the web's all the same, and comes here at the next run. Without one
// the copy sent is recorded as the web's version and nothing moves again.
TEST_F(LeftUploadsTest, AnUploadCountedStoredByReadingItBackTakesNoLaterVersionForItsOwn) {
    struct Case {
        const char* what;
        const char* sitePrefix;
        bool inParts;
        bool laterVersion;
    };
    const Case cases[] = {
        {"a small file, stored and answered with an error", "/fault-putfile-fileerror-after", false,
         true},
        {"a small file, stored and answered with an error; no later version",
         "/fault-putfile-fileerror-after", false, false},
        {"a file in parts, its last answer lost, upload names unknown", "/lostlast/unnamed", true,
         true},
        {"a file in parts, its last answer lost, upload names unknown; no later version",
         "/lostlast/unnamed", true, false},
    };
    const QString listingLine = corvane::folders::DirSyncText(
        "strmsg20", QStringLiteral("Ottenendo la giusta ultima data WEB di modifica..."));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        Cartelli cartelli;
        Cartella* cartella =
            freshFolderSync(cartelli, QStringLiteral("Riletta%1").arg(n),
                            QStringLiteral("riletta %1").arg(n), "comune.bin", false);
        const qsizetype size = c.inParts ? 2 * UploadPartSize() + 99 : 3000;
        writeBytes(localFile, randomBytes(size));
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        const QByteArray mine = randomBytes(size);
        writeBytes(localFile, mine, 120);
        const QByteArray later = randomBytes(size);
        bool landed = false;
        {
            LogLineHook hook(session.shellUi, listingLine, [&] {
                landed = readBytes(webFile) == mine;
                if (c.laterVersion) {
                    writeBytes(webFile, later, 600);
                }
            });
            const ScopedShellUi installed(hook);
            const QString address = gstrWebAddress;
            gstrWebAddress = address + QString::fromLatin1(c.sitePrefix);
            session.shellUi.log.clear();
            const bool ran = cartella->Sincronizza(2);
            gstrWebAddress = address;
            ASSERT_TRUE(ran) << session.shellUi.log.toStdString();
        }
        ASSERT_TRUE(landed) << "the copy was not on the web before the closing listing";

        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        const QByteArray expected = c.laterVersion ? later : mine;
        ASSERT_NO_FATAL_FAILURE(expectSettled(*cartella, expected));
    }
}

}  // namespace
