#include <QSqlQuery>

#include "corvane/folders/dir_sync.h"
#include "corvane/folders/upload_intents.h"
#include "tests/folders/folders_fixture.h"

namespace {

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
        QSqlQuery notes(gcnnLocale->Database());
        ASSERT_TRUE(notes.exec("SELECT count(*) FROM PRG_CartelliInvii") && notes.next());
        EXPECT_EQ(notes.value(0).toInt(), 0);

        // Settled: a further run moves nothing.
        const QDateTime settled = QFileInfo(webStore(web) + "/a.txt").lastModified();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(QFileInfo(webStore(web) + "/a.txt").lastModified(), settled);
        EXPECT_EQ(readBytes(local + "/a.txt"), expected);
    }
}

}  // namespace
