#include <QSqlQuery>

#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "tests/folders/folders_fixture.h"

namespace {

// A run stopped after its scans found a web change and it noted the copy it took, with or
// without the copy in the local file's place, and before it recorded the download. The next
// run must take a local edit made after the copy arrived as the only change, and still take the
// web's change when the copy never arrived (then an edit of the old file is a plain conflict)
// or the web changed again; the copy itself, untouched, is no local edit, even where the local
// side wins conflicts. No held copy stays.
TEST_F(FoldersTest, TheCopyAStoppedRunTookFromTheWebIsToldFromAChangeStillToTake) {
    struct Case {
        const char* what;
        bool placed;
        bool editedLocally;
        bool changedOnTheWeb;
        bool localWins = false;
    };
    const Case cases[] = {
        {"the copy is in place, untouched", true, false, false},
        {"the copy is in place, edited since", true, true, false},
        {"the copy never took the local file's place", false, false, false},
        {"the copy never took the local file's place, which was edited since", false, true, false},
        {"the copy is in place, edited since, and the web changed again", true, true, true},
        {"the copy is in place, untouched, the web changed again, the local side wins", true, false,
         true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Ricevuta%1").arg(++n);
        const QString local = localFolder(name);
        const QString web = QStringLiteral("ricevuta %1").arg(n);
        QDir(webStore(web)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(web)));
        writeBytes(local + "/a.txt", "prima", -3600);
        Cartelli cartelli;
        QString err;
        Cartella* cartella = cartelli.Crea(name, local, "", c.localWins, err, web);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        // The stopped run: its web scan marked the change, and it noted and held the copy.
        const QByteArray copy = randomBytes(3000);
        writeBytes(webStore(web) + "/a.txt", copy, -1800);
        mstrCartellaName = name;
        ASSERT_TRUE(DirSync_WEBToLocal(*cartella));
        QSqlQuery row(gcnnLocale->Database());
        ASSERT_TRUE(row.prepare("SELECT last_modif FROM web_" + name + " WHERE fname = 'a.txt'"));
        ASSERT_TRUE(row.exec() && row.next());
        corvane::folders::HeldDownload held;
        held.fname = "a.txt";
        held.localName = "a.txt";
        held.localPath = local + "/a.txt";
        held.webModif = row.value(0).toLongLong();
        ASSERT_TRUE(corvane::folders::FetchHeldDownload(
            held, corvane::folders::WebPathOf(cartella->WEBFolder, "a.txt"), err))
            << err.toStdString();
        corvane::folders::RecordDownloadIntent(name, held);
        QByteArray expected = copy;
        const QString heldPath = corvane::folders::HeldCopyPathOf(local + "/a.txt");
        if (c.placed) {
            ASSERT_TRUE(held.copy->place(err)) << err.toStdString();
            held.copy.reset();
        } else {
            // What a stop leaves: the copy under its held name.
            const QByteArray unplaced = readBytes(heldPath);
            held.copy.reset();
            writeBytes(heldPath, unplaced, -60);
        }
        ASSERT_EQ(readBytes(local + "/a.txt"), c.placed ? copy : QByteArray("prima"));

        if (c.editedLocally) {
            const QByteArray edit = randomBytes(2000);
            writeBytes(local + "/a.txt", edit, 60);
            if (c.placed) {
                expected = edit;
            }
        }
        const bool editWins = c.editedLocally && c.placed;
        if (c.changedOnTheWeb) {
            expected = randomBytes(2500);
            writeBytes(webStore(web) + "/a.txt", expected, 120);
        }
        const QDateTime localTime = QFileInfo(local + "/a.txt").lastModified();
        const QDateTime webTime = QFileInfo(webStore(web) + "/a.txt").lastModified();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(readBytes(local + "/a.txt"), expected);
        EXPECT_EQ(readBytes(webStore(web) + "/a.txt"), expected);
        if (c.placed && !c.changedOnTheWeb) {
            EXPECT_EQ(QFileInfo(local + "/a.txt").lastModified(), localTime)
                << "the copy was taken again";
        }
        if (!editWins) {
            EXPECT_EQ(QFileInfo(webStore(web) + "/a.txt").lastModified(), webTime)
                << "the local file was sent";
        }
        EXPECT_FALSE(QFileInfo::exists(heldPath)) << "the held copy stayed";
        QSqlQuery notes(gcnnLocale->Database());
        ASSERT_TRUE(notes.exec("SELECT count(*) FROM PRG_CartelliRicevuti") && notes.next());
        EXPECT_EQ(notes.value(0).toInt(), 0);

        // Settled: a further run moves nothing.
        const QDateTime settledLocal = QFileInfo(local + "/a.txt").lastModified();
        const QDateTime settledWeb = QFileInfo(webStore(web) + "/a.txt").lastModified();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(QFileInfo(local + "/a.txt").lastModified(), settledLocal);
        EXPECT_EQ(QFileInfo(webStore(web) + "/a.txt").lastModified(), settledWeb);
        EXPECT_EQ(readBytes(local + "/a.txt"), expected);
    }
}

// A held copy's name is one no synchronised item can have (it holds a "\\"), stays short
// whatever its file's name, and only that exact form is taken for one: the local scan removes
// a held copy no note names.
TEST(HeldCopyNames, OnlyTheHeldFormIsTakenForACopyAndItFitsAnyFileName) {
    using corvane::folders::HeldCopyPathOf;
    using corvane::folders::IsHeldCopyName;
    const QString longName = QString(250, u'x') + ".txt";
    for (const QString& file : {QStringLiteral("a.txt"), longName}) {
        SCOPED_TRACE(file.left(20).toStdString());
        const QFileInfo held(HeldCopyPathOf("/cartella/sotto/" + file));
        EXPECT_EQ(held.path(), "/cartella/sotto");
        EXPECT_TRUE(held.fileName().contains(u'\\'));
        EXPECT_LE(held.fileName().toUtf8().size(), 64);
        EXPECT_TRUE(IsHeldCopyName(held.fileName()));
        EXPECT_NE(held.fileName(), QFileInfo(HeldCopyPathOf("/cartella/sotto/b.txt")).fileName());
    }
    const QString form = QFileInfo(HeldCopyPathOf("/c/a.txt")).fileName();
    const struct {
        const char* what;
        QString name;
    } users[] = {
        {"a plain name", "a.txt"},
        {"the prefix alone", form.left(form.indexOf(u'\\') + 1)},
        {"a digest one short", form.chopped(1)},
        {"a digest one long", form + "0"},
        {"a digest in capitals",
         form.left(form.indexOf(u'\\') + 1) + form.mid(form.indexOf(u'\\') + 1).toUpper()},
        {"a name after it", form + ".txt"},
    };
    for (const auto& user : users) {
        EXPECT_FALSE(IsHeldCopyName(user.name)) << user.what;
    }
}

}  // namespace
