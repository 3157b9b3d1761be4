#include "tests/shell/safety/empty_side_runs.h"
#include "tests/support/mounted_share.h"

namespace {

// Where the stop line says that the web lost the items because another installation let
// through the loss of its local folder.
const QString kLostElsewhere = QStringLiteral(
    "; li ha persi perché un'altra installazione della cartella ha lasciato passare la perdita "
    "della sua cartella locale (non montata, o non più quella registrata), che non è una pulizia: "
    "nessun file locale è stato eliminato.");

// A local folder its users emptied on purpose is the very folder recorded: its other
// installations take what it let go. One whose share did not mount, at any level, is not.
class CleanedOutboxRuns : public EmptySideRuns {
  protected:
    // Deletes every file below `folder`, leaving its folders.
    static void takeFiles(const QString& folder) {
        for (const QString& file : filesBelow(folder)) {
            ASSERT_TRUE(QFile::remove(folder + u'/' + file)) << file.toStdString();
        }
    }
};

// The office takes the invoices the shop sends each day out of its folder sync's local folder,
// and its hourly job, its cron line carrying --allow-deletions, lets the emptied folder through.
// That is the office's clean-up, noted on the site: the shop's job takes those deletions without
// stopping and sends the day's invoices, which the office receives every day.
TEST_F(CleanedOutboxRuns, AnOutboxEmptiedEveryDayAtOneInstallationStopsNoOther) {
    constexpr int kDays = 3;
    for (const bool localPriority : {true, false}) {
        const QString name = QStringLiteral("uscita-%1").arg(localPriority ? "lp" : "wp");
        SCOPED_TRACE(name.toStdString());
        Installation shop;
        Installation office;
        ASSERT_NO_FATAL_FAILURE(shop = installSent(name + "-shop", name, localPriority, {},
                                                   QDateTime::currentDateTime()));
        ASSERT_NO_FATAL_FAILURE(office = installReceiving(name + "-office", name, localPriority));
        QList<int> received;
        int shopStops = 0;
        for (int day = 1; day <= kDays; ++day) {
            QStringList invoices;
            for (int i = 1; i <= 3; ++i) {
                invoices.append(QStringLiteral("fattura-%1-%2.pdf").arg(day).arg(i));
                ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + u'/' + invoices.last(),
                                                  invoices.last().toUtf8(),
                                                  QDateTime::currentDateTime().addSecs(-60)));
            }
            shopStops += runJob(shop).exitCode == kExitOk ? 0 : 1;
            ASSERT_EQ(runAllowingDeletions(office).exitCode, kExitOk) << logs(office).toStdString();
            received.append(static_cast<int>(filesBelow(office.folder).size()));
            EXPECT_EQ(filesBelow(office.folder), invoices) << logs(shop).toStdString();
            ASSERT_NO_FATAL_FAILURE(takeFiles(office.folder));
            ASSERT_EQ(runAllowingDeletions(office).exitCode, kExitOk) << logs(office).toStdString();
        }
        EXPECT_EQ(received, QList<int>({3, 3, 3}));
        EXPECT_EQ(shopStops, 0) << logs(shop).toStdString();
    }
}

// A user deletes all 10 files of a folder, or 9 of them and edits the tenth, and lets it
// through: the other installation takes the deletions without stopping, and the edit.
TEST_F(CleanedOutboxRuns, AFolderCleanedUpByItsUserIsTakenByTheOtherInstallation) {
    const QStringList files{"a.txt", "b.txt", "c.txt", "d.txt",     "e.txt",
                            "f.txt", "g.txt", "sub/h.txt", "sub/i.txt", "sub/j.txt"};
    const QByteArray edit = "a.txt, rivisto";
    for (const bool editsOne : {false, true}) {
        for (const bool localPriority : {true, false}) {
            const QString name = QStringLiteral("pulita-%1-%2").arg(editsOne ? "nove" : "tutti",
                                                                   localPriority ? "lp" : "wp");
            SCOPED_TRACE(name.toStdString());
            Installation office;
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(office = installSent(name + "-office", name, localPriority,
                                                         files,
                                                         QDateTime::currentDateTime().addSecs(-3600)));
            ASSERT_NO_FATAL_FAILURE(shop = installReceiving(name + "-shop", name, localPriority));
            ASSERT_EQ(filesBelow(shop.folder), files);
            ASSERT_NO_FATAL_FAILURE(takeFiles(office.folder));
            const QStringList left = editsOne ? QStringList{"a.txt"} : QStringList();
            if (editsOne) {
                ASSERT_NO_FATAL_FAILURE(
                    writeFile(office.folder + "/a.txt", edit, QDateTime::currentDateTime()));
            }
            ASSERT_EQ(runAllowingDeletions(office).exitCode, kExitOk) << logs(office).toStdString();
            EXPECT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
            for (const QString& folder : {webStore(name), shop.folder}) {
                EXPECT_EQ(filesBelow(folder), left) << folder.toStdString();
            }
            if (editsOne) {
                EXPECT_EQ(readFile(shop.folder + "/a.txt"), edit);
            }
        }
    }
}

// A share that did not mount, the whole folder's or a sub-folder's that is a mount of its own,
// leaves a bare mount point. Let through with the option, the loss goes at that installation
// alone: the other stops, says that another installation let the loss through, and keeps every
// file.
TEST_F(CleanedOutboxRuns, AShareThatDidNotMountStopsTheOthersWhichKeepEverything) {
    const QStringList shared{"01.txt", "02.txt", "03.txt", "04.txt",
                             "05.txt", "06.txt", "07.txt", "08.txt"};
    for (const bool subFolder : {true, false}) {
        for (const bool localPriority : {true, false}) {
            const QString name = QStringLiteral("condivisa-%1-%2")
                                     .arg(subFolder ? "sotto" : "tutta", localPriority ? "lp" : "wp");
            SCOPED_TRACE(name.toStdString());
            QStringList files;
            for (const QString& file : shared) {
                files.append(subFolder ? QStringLiteral("sub/") + file : file);
            }
            const QStringList all = subFolder ? QStringList{"a.txt", "b.txt"} + files : files;
            Installation office;
            ASSERT_NO_FATAL_FAILURE(office = installSent(name + "-office", name, localPriority,
                                                         all,
                                                         QDateTime::currentDateTime().addSecs(-3600)));
            const std::unique_ptr<MountedShare> share =
                MoveOntoShare(subFolder ? office.folder + "/sub" : office.folder);
            if (!share->mounted()) {
                GTEST_SKIP() << "a tmpfs cannot be mounted here: the superuser's tests";
            }
            // The office's next job records the share.
            ASSERT_EQ(runJob(office).exitCode, kExitOk) << logs(office).toStdString();
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(shop = installReceiving(name + "-shop", name, localPriority));
            ASSERT_EQ(filesBelow(shop.folder), all);

            share->unmount();
            ASSERT_EQ(runAllowingDeletions(office).exitCode, kExitOk) << logs(office).toStdString();
            EXPECT_EQ(filesBelow(webStore(name)), all == files ? QStringList() : all.mid(0, 2));
            const QString told = refusal(shop);
            EXPECT_TRUE(told.contains(kLostElsewhere)) << told.toStdString();
            EXPECT_EQ(filesBelow(shop.folder), all) << logs(shop).toStdString();
        }
    }
}

}  // namespace
