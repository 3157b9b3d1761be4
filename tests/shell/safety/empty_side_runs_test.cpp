#include "tests/shell/safety/empty_side_runs.h"

namespace {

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
            EXPECT_TRUE(
                told.startsWith(QString::fromUtf8(c.told).arg(c.local ? shop.folder : webFolder)))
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
    const QStringList files{"a.txt",          "b.txt",          "docs/c.txt",     "docs/d.txt",
                            "docs/old/e.txt", "docs/old/f.txt", "docs/old/g.txt", "export.csv",
                            "sub/h.txt",      "sub/i.txt",      "sub/j.txt",      "sub/k.txt"};
    const QStringList deleted{"a.txt", "docs/d.txt", "sub/k.txt"};
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        const char* name;
        QStringList folders;   // the recorded or new folders the emptied side holds
        QStringList same;      // the recorded files it holds as they were
        QStringList written;   // the files written into it anew
        int taken;             // the recorded items the run would take for deleted
        bool onlyNew = false;  // it holds no recorded item, nor one moved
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
            const QString name = QStringLiteral("most-%1-%2")
                                     .arg(local ? "local" : "web", localPriority ? "lp" : "wp");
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
                    ASSERT_NO_FATAL_FAILURE(
                        writeFile(emptied + u'/' + file, "di nuovo", QDateTime::currentDateTime()));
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

// A small folder is guarded as a large one: a share of 9 files whose mount point holds only its
// usual export, or a folder of 6 items that kept 2 or 1 of them, stops the job, and so does the
// next night's run that finds the folder empty: the first night leaves the record whole.
TEST_F(EmptySideRuns, ASmallSideThatLostMoreThanHalfStopsTheJobOnTheFirstNightAndTheSecond) {
    const QStringList nine{"a.txt",      "b.txt", "c.txt", "d.txt", "e.txt",
                           "export.csv", "f.txt", "g.txt", "h.txt"};
    const QStringList six{"a.txt", "b.txt", "c.txt", "sub/d.txt", "sub/e.txt"};  // and sub
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        const char* name;
        const QStringList& files;
        QStringList kept;  // what the first night's side still holds as it was
        int taken;
        int recorded;
    } shapes[] = {
        {"nine-export", nine, {"export.csv"}, 8, 9},
        {"six-keeps-two", six, {"a.txt", "b.txt"}, 4, 6},
        {"six-keeps-one", six, {"a.txt"}, 5, 6},
    };
    for (const auto& shape : shapes) {
        for (const bool local : {true, false}) {
            for (const bool localPriority : {true, false}) {
                const QString name =
                    QStringLiteral("small-%1-%2-%3")
                        .arg(shape.name, local ? "local" : "web", localPriority ? "lp" : "wp");
                SCOPED_TRACE(name.toStdString());
                Installation shop;
                ASSERT_NO_FATAL_FAILURE(
                    shop = installSent(name, name, localPriority, shape.files, modified));
                const QString emptied = local ? shop.folder : webStore(name);
                const QString kept = local ? webStore(name) : shop.folder;
                const QString side = local ? QStringLiteral("La cartella locale ") + shop.folder
                                           : QStringLiteral("La cartella WEB ") + name;
                QDir(emptied).removeRecursively();
                for (const QString& file : shape.kept) {
                    ASSERT_NO_FATAL_FAILURE(
                        writeFile(emptied + u'/' + file, file.toUtf8(), modified));
                }
                QString told = refusal(shop);
                EXPECT_TRUE(
                    told.startsWith(side + QStringLiteral(" non contiene più %1 dei %2 elementi")
                                               .arg(shape.taken)
                                               .arg(shape.recorded)))
                    << told.toStdString();
                EXPECT_EQ(filesBelow(kept), shape.files) << "nothing deleted on the first night";
                QDir(emptied).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(emptied));
                told = refusal(shop);
                EXPECT_TRUE(told.startsWith(
                    side + QStringLiteral(" è vuota, ma la sincronizzazione di cartella Vuota vi "
                                          "registra %1 elementi")
                               .arg(shape.recorded)))
                    << told.toStdString();
                EXPECT_EQ(filesBelow(kept), shape.files) << "nothing deleted on the second night";
            }
        }
    }
}

// A scanner that writes today's scan01.pdf … into the bare mount point, or a program that
// uploads files of recycled names to an emptied web folder, makes new files: not yesterday's
// moved there. The job stops and the other side keeps yesterday's scans.
TEST_F(EmptySideRuns, FilesOfRecycledNamesAreNotTheRecordedOnesMoved) {
    QStringList yesterday;
    QStringList today;
    for (int i = 1; i <= 20; ++i) {
        const QString scan = QStringLiteral("scan%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
        yesterday.append(QStringLiteral("2026-12-17/") + scan);
        today.append(scan);
    }
    yesterday.sort();
    for (const bool local : {true, false}) {
        for (const bool localPriority : {true, false}) {
            const QString name = QStringLiteral("recycled-%1-%2")
                                     .arg(local ? "local" : "web", localPriority ? "lp" : "wp");
            SCOPED_TRACE(name.toStdString());
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(shop = installSent(name, name, localPriority, yesterday,
                                                       QDateTime::currentDateTime().addDays(-1)));
            const QString emptied = local ? shop.folder : webStore(name);
            const QString kept = local ? webStore(name) : shop.folder;
            QDir(emptied).removeRecursively();
            for (const QString& scan : today) {
                ASSERT_NO_FATAL_FAILURE(writeFile(emptied + u'/' + scan,
                                                  "scansione di oggi, " + scan.toUtf8(),
                                                  QDateTime::currentDateTime().addSecs(-60)));
            }
            const QString told = refusal(shop);
            EXPECT_TRUE(told.contains(QStringLiteral(
                "non contiene nessuno dei 21 elementi che la sincronizzazione di cartella Vuota "
                "vi registra, solo elementi nuovi (scan01.pdf, scan02.pdf, scan03.pdf, …)")))
                << told.toStdString();
            EXPECT_EQ(filesBelow(kept), yesterday) << "yesterday's scans kept";
        }
    }
}

// A clean-up meant by the user goes through once: a job started with --allow-deletions carries
// the deletions out, and notes them on the site, so the folder's other installation takes them
// for deleted without stopping. Deletions it did not let through still stop that installation.
TEST_F(EmptySideRuns, DeletionsLetThroughByTheJobOptionReachTheOtherInstallationWithoutAStop) {
    const QStringList files{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt",
                            "f.txt", "g.txt", "h.txt", "i.txt"};
    const QStringList left{"a.txt", "b.txt"};
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    for (const bool localPriority : {true, false}) {
        const QString name = QStringLiteral("allowed-") + (localPriority ? "lp" : "wp");
        SCOPED_TRACE(name.toStdString());
        Installation office;
        ASSERT_NO_FATAL_FAILURE(
            office = installSent(name + "-office", name, localPriority, files, modified));
        Installation shop;
        ASSERT_NO_FATAL_FAILURE(shop = installReceiving(name + "-shop", name, localPriority));
        ASSERT_EQ(filesBelow(shop.folder), files);

        for (const QString& file : files.mid(2)) {
            ASSERT_TRUE(QFile::remove(office.folder + u'/' + file));
        }
        const QString told = refusal(office);
        EXPECT_TRUE(told.contains(QStringLiteral(
            "Sarebbero stati eliminati 7 elementi: c.txt, d.txt, e.txt, …. Se l'eliminazione è "
            "voluta, avviare il processo una volta con l'opzione --allow-deletions (corvane "
            "--allow-deletions /Vuota/c)")))
            << told.toStdString();
        EXPECT_EQ(filesBelow(webStore(name)), files) << "nothing deleted on the web yet";
        ASSERT_EQ(runAllowingDeletions(office).exitCode, kExitOk) << logs(office).toStdString();
        EXPECT_EQ(filesBelow(webStore(name)), left);
        EXPECT_TRUE(logs(office).contains(QStringLiteral(
            "L'opzione --allow-deletions lascia passare l'eliminazione di 7 elementi")));

        ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        EXPECT_EQ(filesBelow(shop.folder), left);
        EXPECT_TRUE(logs(shop).contains(
            QStringLiteral("7 eliminazioni lasciate passare da un'altra installazione")))
            << logs(shop).toStdString();
        // The option lets one run through: the office's next job without it goes on as usual.
        EXPECT_EQ(runJob(office).exitCode, kExitOk) << logs(office).toStdString();

        // What the web then loses on its own is no deletion anyone let through.
        QDir(webStore(name)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(name)));
        EXPECT_TRUE(refusal(shop).startsWith(
            QStringLiteral(
                "La cartella WEB %1 è vuota, ma la sincronizzazione di cartella Vuota vi "
                "registra 2 elementi")
                .arg(name)));
        EXPECT_EQ(filesBelow(shop.folder), left);
    }
}

// Files renamed in place by a batch rename (fattura-01.txt to 2026-fattura-01.txt, 12 of 18)
// keep their size and time: they are renamed, not gone, on the installation that renamed them
// and on the one that receives the new names, at either priority.
TEST_F(EmptySideRuns, ABatchRenameInPlaceIsNoLostSideOnEitherInstallation) {
    QStringList files;
    QStringList renamed;
    for (int i = 1; i <= 18; ++i) {
        const QString file = QStringLiteral("fattura-%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        files.append(file);
        renamed.append(i <= 12 ? QStringLiteral("2026-") + file : file);
    }
    renamed.sort();
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    for (const bool localPriority : {true, false}) {
        const QString name = QStringLiteral("renamed-") + (localPriority ? "lp" : "wp");
        SCOPED_TRACE(name.toStdString());
        QDir(webStore(name)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(name)));
        Installation office = installFolderSync(
            name + "-office", QStringLiteral("Vuota"), [&](const Installation& made) {
                Cartelli cartelli;
                QString err;
                cartelli.Crea(QStringLiteral("Vuota"), made.folder, QString(), localPriority, err,
                              name);
            });
        for (int i = 0; i < files.size(); ++i) {
            // Of sizes of their own, as invoices are.
            ASSERT_NO_FATAL_FAILURE(writeFile(office.folder + u'/' + files.at(i),
                                              QByteArray(100 + i, 'a' + static_cast<char>(i)),
                                              modified));
        }
        ASSERT_EQ(runJob(office).exitCode, kExitOk) << logs(office).toStdString();
        Installation shop;
        ASSERT_NO_FATAL_FAILURE(shop = installReceiving(name + "-shop", name, localPriority));

        for (const QString& file : files.mid(0, 12)) {
            ASSERT_TRUE(QFile::rename(office.folder + u'/' + file,
                                      office.folder + QStringLiteral("/2026-") + file));
        }
        ASSERT_EQ(runJob(office).exitCode, kExitOk) << logs(office).toStdString();
        EXPECT_EQ(filesBelow(webStore(name)), renamed);
        ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
        EXPECT_EQ(filesBelow(shop.folder), renamed);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(readFile(shop.folder + QStringLiteral("/2026-") + files.at(i)),
                      QByteArray(100 + i, 'a' + static_cast<char>(i)));
        }
    }
}

}  // namespace
