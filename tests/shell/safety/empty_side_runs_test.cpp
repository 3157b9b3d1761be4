#include <QRegularExpression>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

namespace {

// A folder sync whose local folder is present but empty (a share that did not mount), or
// whose web folder lists empty (a site restored without its files), while the record holds
// the items, deletes nothing on the other side when it runs unattended: it fails, saying on
// the standard error which folder is empty and how many items the record holds there. So does
// one whose emptied side holds only an item new to the record (an export a program wrote into
// the unmounted mount point, a file uploaded to the emptied site), naming it.
class EmptySideRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_empty")));
    }
};

TEST_F(EmptySideRuns,
       AnEmptySideOrOneHoldingNewItemsAloneStopsTheJobAndTheOtherSideKeepsEveryFile) {
    const QStringList files{QStringLiteral("a.txt"), QStringLiteral("c.txt"),
                            QStringLiteral("sub/b.txt")};
    const QString stray = QStringLiteral("export.csv");
    const char* const kStrayLocal =
        "La cartella locale %1 non contiene nessuno dei 4 elementi che la sincronizzazione di "
        "cartella Vuota vi registra, solo elementi nuovi (export.csv): nulla è stato eliminato sul "
        "WEB.";
    const char* const kStrayWeb =
        "La cartella WEB %1 non contiene nessuno dei 4 elementi che la sincronizzazione di "
        "cartella Vuota vi registra, solo elementi nuovi (export.csv): nessun file locale è stato "
        "eliminato.";
    const struct {
        const char* name;
        bool local;      // the local folder empties, else the web folder
        bool withStray;  // the emptied side then holds one new file
        bool localPriority;
        const char* told;
    } cases[] = {
        {"local", true, false, true,
         "La cartella locale %1 è vuota, ma la sincronizzazione di cartella Vuota "
         "vi registra 4 elementi: nulla è stato eliminato sul WEB."},
        {"web", false, false, false,
         "La cartella WEB %1 è vuota, ma la sincronizzazione di cartella Vuota vi "
         "registra 4 elementi: nessun file locale è stato eliminato."},
        {"local-stray", true, true, false, kStrayLocal},
        {"local-stray-local-wins", true, true, true, kStrayLocal},
        {"web-stray", false, true, true, kStrayWeb},
        {"web-stray-web-wins", false, true, false, kStrayWeb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString webFolder = QStringLiteral("vuota-") + QString::fromLatin1(c.name);
        QDir(webStore(webFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(webFolder)));
        Installation shop;
        ASSERT_NO_FATAL_FAILURE(
            shop = installFolderSync(QStringLiteral("empty-") + QString::fromLatin1(c.name),
                                     QStringLiteral("Vuota"), [&](const Installation& made) {
                                         Cartelli cartelli;
                                         QString err;
                                         cartelli.Crea(QStringLiteral("Vuota"), made.folder,
                                                       QString(), c.localPriority, err, webFolder);
                                     }));
        const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString& file : files) {
            ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + u'/' + file, file.toUtf8(), modified));
        }
        ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        ASSERT_EQ(filesBelow(webStore(webFolder)), files);

        const QString emptied = c.local ? shop.folder : webStore(webFolder);
        const QString kept = c.local ? webStore(webFolder) : shop.folder;
        QDir(emptied).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(emptied));
        QStringList after = files;
        if (c.withStray) {
            ASSERT_NO_FATAL_FAILURE(writeFile(emptied + u'/' + stray, "esportato", modified));
            after = QStringList{files.first(), files.at(1), stray, files.at(2)};
        }
        // Twice: the refused run leaves nothing behind that a later run takes for deletions.
        for (int round = 0; round < 2; ++round) {
            const auto run = start(shop, {}, true);
            const RunEnd end = finish(*run);
            const QString errors = QString::fromUtf8(run->readAllStandardError());
            EXPECT_NE(end.exitCode, kExitOk) << logs(shop).toStdString();
            static const QRegularExpression line(
                QStringLiteral("^Corvane /Vuota/c non riuscito: (.*) \\(log: [^)\\n]+\\)\\n$"));
            const QRegularExpressionMatch match = line.match(errors);
            ASSERT_TRUE(match.hasMatch()) << errors.toStdString();
            EXPECT_TRUE(match.captured(1).startsWith(
                QString::fromUtf8(c.told).arg(c.local ? shop.folder : webFolder)))
                << match.captured(1).toStdString();
            EXPECT_EQ(filesBelow(kept), files) << "nothing deleted";
        }
        // The side back as it was, the next run goes through and both sides hold every file.
        for (const QString& file : files) {
            ASSERT_NO_FATAL_FAILURE(writeFile(emptied + u'/' + file, file.toUtf8(), modified));
        }
        ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        EXPECT_EQ(filesBelow(shop.folder), after);
        EXPECT_EQ(filesBelow(webStore(webFolder)), after);
        for (const QString& file : files) {
            EXPECT_EQ(readFile(webStore(webFolder) + u'/' + file), file.toUtf8());
        }
    }
}

}  // namespace
