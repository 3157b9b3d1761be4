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

    // An installation `name` of the folder sync "Vuota" of the web folder `webFolder`, made
    // empty, whose first run sent `files`, each written with its own name and `modified`.
    Installation installSent(const QString& name, const QString& webFolder, bool localPriority,
                             const QStringList& files, const QDateTime& modified) {
        QDir(webStore(webFolder)).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(webStore(webFolder)));
        Installation shop = installFolderSync(name, QStringLiteral("Vuota"),
                                              [&](const Installation& made) {
                                                  Cartelli cartelli;
                                                  QString err;
                                                  cartelli.Crea(QStringLiteral("Vuota"),
                                                                made.folder, QString(),
                                                                localPriority, err, webFolder);
                                              });
        for (const QString& file : files) {
            writeFile(shop.folder + u'/' + file, file.toUtf8(), modified);
        }
        EXPECT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        EXPECT_EQ(filesBelow(webStore(webFolder)), files);
        return shop;
    }

    // The failure an unattended run of `shop` reports on the standard error, in its one line;
    // the run must fail.
    QString refusal(const Installation& shop) {
        const auto run = start(shop, {}, true);
        const RunEnd end = finish(*run);
        const QString errors = QString::fromUtf8(run->readAllStandardError());
        EXPECT_NE(end.exitCode, kExitOk) << logs(shop).toStdString();
        static const QRegularExpression line(
            QStringLiteral("^Corvane /Vuota/c non riuscito: (.*) \\(log: [^)\\n]+\\)\\n$"));
        const QRegularExpressionMatch match = line.match(errors);
        EXPECT_TRUE(match.hasMatch()) << errors.toStdString();
        return match.captured(1);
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
        const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
        Installation shop;
        ASSERT_NO_FATAL_FAILURE(
            shop = installSent(QStringLiteral("empty-") + QString::fromLatin1(c.name), webFolder,
                               c.localPriority, files, modified));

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
            const QString told = refusal(shop);
            EXPECT_TRUE(told.startsWith(
                QString::fromUtf8(c.told).arg(c.local ? shop.folder : webFolder)))
                << told.toStdString();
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

// A side that still holds a few of the recorded items, but has lost most of them, is the same
// case: the nightly export written again into the unmounted mount point, a program's
// `mkdir -p` of a recorded folder (empty, or with its file), a file of a recorded name
// elsewhere, folders kept when their files went, one known file put back after a restore. The
// job stops and the other side keeps every file; an ordinary deletion of a few files still
// goes through.
TEST_F(EmptySideRuns, ASideThatLostMostOfItsRecordedItemsStopsTheJobButAFewDeletionsGoThrough) {
    // 12 files in 3 folders: 15 recorded items.
    const QStringList files{"a.txt",          "b.txt",          "docs/c.txt",
                            "docs/d.txt",     "docs/old/e.txt", "docs/old/f.txt",
                            "docs/old/g.txt", "export.csv",     "sub/h.txt",
                            "sub/i.txt",      "sub/j.txt",      "sub/k.txt"};
    const QStringList deleted{"a.txt", "docs/d.txt", "sub/k.txt"};
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        const char* name;
        QStringList folders;             // the recorded or new folders the emptied side holds
        QStringList same;                // the recorded files it holds as they were
        QStringList written;             // the files written into it anew
        int taken;                       // the recorded items the run would take for deleted
        bool onlyNew = false;            // it holds no recorded item, nor one moved
    } shapes[] = {
        {"recorded-file", {}, {}, {"export.csv"}, 14},
        {"recorded-folder-empty", {"sub"}, {}, {}, 14},
        {"recorded-folder-with-file", {"sub"}, {"sub/h.txt"}, {}, 13},
        // Of other bytes and time, a.txt elsewhere is a new file, not the recorded one moved.
        {"recorded-name-elsewhere", {"nuova"}, {}, {"nuova/a.txt"}, 15, true},
        {"folders-kept", {"docs/old", "sub"}, {}, {}, 12},
        {"one-file-back", {}, {"b.txt"}, {}, 14},
    };
    const char* const kLocalTold =
        "La cartella locale %1 non contiene più %2 dei 15 elementi che la sincronizzazione di "
        "cartella Vuota vi registra: nulla è stato eliminato sul WEB.";
    const char* const kWebTold =
        "La cartella WEB %1 non contiene più %2 dei 15 elementi che la sincronizzazione di "
        "cartella Vuota vi registra: nessun file locale è stato eliminato.";
    const char* const kLocalOnlyNew =
        "La cartella locale %1 non contiene nessuno dei %2 elementi che la sincronizzazione di "
        "cartella Vuota vi registra, solo elementi nuovi (nuova, nuova/a.txt): nulla è stato "
        "eliminato sul WEB.";
    const char* const kWebOnlyNew =
        "La cartella WEB %1 non contiene nessuno dei %2 elementi che la sincronizzazione di "
        "cartella Vuota vi registra, solo elementi nuovi (nuova, nuova/a.txt): nessun file "
        "locale è stato eliminato.";
    for (const bool local : {true, false}) {
        for (const bool localPriority : {true, false}) {
            const QString name = QStringLiteral("most-%1-%2").arg(local ? "local" : "web",
                                                                  localPriority ? "lp" : "wp");
            SCOPED_TRACE(name.toStdString());
            const QString webFolder = QStringLiteral("persi-") + name;
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(
                shop = installSent(name, webFolder, localPriority, files, modified));
            const QString emptied = local ? shop.folder : webStore(webFolder);
            const QString kept = local ? webStore(webFolder) : shop.folder;
            const auto restore = [&] {
                QDir(emptied).removeRecursively();
                for (const QString& file : files) {
                    writeFile(emptied + u'/' + file, file.toUtf8(), modified);
                }
            };
            for (const auto& shape : shapes) {
                SCOPED_TRACE(shape.name);
                QDir(emptied).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(emptied));
                for (const QString& folder : shape.folders) {
                    ASSERT_TRUE(QDir().mkpath(emptied + u'/' + folder));
                }
                for (const QString& file : shape.same) {
                    ASSERT_NO_FATAL_FAILURE(
                        writeFile(emptied + u'/' + file, file.toUtf8(), modified));
                }
                for (const QString& file : shape.written) {
                    ASSERT_NO_FATAL_FAILURE(writeFile(emptied + u'/' + file, "di nuovo",
                                                      QDateTime::currentDateTime()));
                }
                const QString told = refusal(shop);
                const char* const expected = shape.onlyNew ? (local ? kLocalOnlyNew : kWebOnlyNew)
                                                           : (local ? kLocalTold : kWebTold);
                EXPECT_TRUE(told.startsWith(QString::fromUtf8(expected)
                                                .arg(local ? shop.folder : webFolder)
                                                .arg(shape.taken)))
                    << told.toStdString();
                EXPECT_EQ(filesBelow(kept), files) << "nothing deleted";
                ASSERT_NO_FATAL_FAILURE(restore());
            }
            // A few files deleted on purpose go on as usual, on both sides.
            for (const QString& file : deleted) {
                ASSERT_TRUE(QFile::remove(emptied + u'/' + file));
            }
            QStringList left = files;
            for (const QString& file : deleted) {
                left.removeAll(file);
            }
            EXPECT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
            EXPECT_EQ(filesBelow(shop.folder), left);
            EXPECT_EQ(filesBelow(webStore(webFolder)), left);
        }
    }
}

}  // namespace
