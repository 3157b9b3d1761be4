#include <fcntl.h>
#include <sys/stat.h>

#include "corvane/folders/cartelli.h"
#include "tests/folders/folders_fixture.h"

namespace {

// The file at `path` gets `bytes` and, as its time, its time before moved within the same second
// by half a second: a program that rewrites each file as it arrives saves within the second the
// copy was written. False where the file system keeps no finer time than the second.
bool rewriteWithinTheSecond(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return false;
    }
    file.close();
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_nsec = (before.st_mtim.tv_nsec + 500000000) % 1000000000;
    struct stat after {};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0 &&
           ::stat(name.constData(), &after) == 0 && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           after.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

// A file received from the web and saved again here within the second its copy was written, of
// another size or of the same size: the next run sends the edit, at either priority.
TEST_F(FoldersTest, AnEditSavedWithinTheSecondOfItsDownloadReachesTheWeb) {
    int n = 0;
    for (const bool sameSize : {false, true}) {
        for (const bool localPriority : {false, true}) {
            SCOPED_TRACE(std::string(sameSize ? "same size" : "another size") +
                         (localPriority ? ", local wins" : ", web wins"));
            const QString name = QStringLiteral("SecondoCopia%1").arg(++n);
            const QString local = localFolder(name);
            const QString web = QStringLiteral("secondo copia %1").arg(n);
            freshWebStoreFolder(web);
            writeBytes(webStore(web) + "/a.txt", "dal WEB: prima");
            writeBytes(webStore(web) + "/b.txt", "fermo");
            Cartelli cartelli;
            QString err;
            Cartella* cartella = cartelli.Crea(name, local, "", localPriority, err, web);
            ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
            ASSERT_EQ(readBytes(local + "/a.txt"), "dal WEB: prima");

            const QByteArray edited = sameSize ? "qui: modifica!" : "modificato qui, piu lungo";
            ASSERT_EQ(edited.size() == QByteArray("dal WEB: prima").size(), sameSize);
            if (!rewriteWithinTheSecond(local + "/a.txt", edited)) {
                GTEST_SKIP() << "the file system keeps no finer time than the second";
            }
            session.shellUi.log.clear();
            ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
            EXPECT_EQ(readBytes(webStore(web) + "/a.txt"), edited)
                << session.shellUi.log.toStdString();
            EXPECT_EQ(readBytes(local + "/a.txt"), edited);
            EXPECT_EQ(readBytes(webStore(web) + "/b.txt"), "fermo");
        }
    }
}

}  // namespace
