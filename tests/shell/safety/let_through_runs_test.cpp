#include "tests/shell/safety/empty_side_runs.h"
#include "tests/support/mounted_share.h"

namespace {

// The line naming a file whose deletion was let through but that was edited since: %1 the file.
const QString kKeptEdit = QStringLiteral(
    "Eliminazione lasciata passare ma non eseguita: il file è stato modificato dopo "
    "il conteggio, e la modifica resta e si sincronizza: %1");

// Deletions one installation lets through the lost-side guard, and what the folder's other
// installations do with them.
class LetThroughRuns : public EmptySideRuns {
  protected:
    // Two installations of one web folder `name` at `localPriority`: the office sent `files`,
    // the shop received them.
    void installPair(const QString& name, bool localPriority, const QStringList& files,
                     Installation& office, Installation& shop) {
        const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
        ASSERT_NO_FATAL_FAILURE(
            office = installSent(name + "-office", name, localPriority, files, modified));
        ASSERT_NO_FATAL_FAILURE(shop = installReceiving(name + "-shop", name, localPriority));
        ASSERT_EQ(filesBelow(shop.folder), files);
    }

    // Each of `folders` holds `files`, `edited` with `edit`.
    static void expectEverywhere(const QStringList& folders, const QStringList& files,
                                 const QString& edited, const QByteArray& edit) {
        for (const QString& folder : folders) {
            SCOPED_TRACE(folder.toStdString());
            EXPECT_EQ(filesBelow(folder), files);
            EXPECT_EQ(readFile(folder + u'/' + edited), edit);
        }
    }
};

// What one installation lets through where its web folder came back empty (a site restored
// without its files), or where its local folder is a share that did not mount (a bare mount
// point, empty or holding only what a program wrote into it) or is missing, is no clean-up of
// anyone's: the other installation, which still holds the files and an edit not yet sent,
// stops and asks for itself.
TEST_F(LetThroughRuns, ALossLetThroughAtOneInstallationStopsTheOtherWhileItHoldsTheFiles) {
    const QStringList files{"a.txt", "b.txt", "c.txt", "export.csv", "sub/d.txt", "sub/e.txt"};
    enum class Loss { WebEmptied, ShareEmpty, ShareWithExport, ShareMissing };
    const struct {
        const char* name;
        Loss loss;
    } cases[] = {
        {"web-emptied", Loss::WebEmptied},
        {"share-empty", Loss::ShareEmpty},
        {"share-export", Loss::ShareWithExport},
        {"share-missing", Loss::ShareMissing},
    };
    for (const auto& c : cases) {
        for (const bool localPriority : {true, false}) {
            const QString name =
                QStringLiteral("lost-%1-%2").arg(c.name, localPriority ? "lp" : "wp");
            SCOPED_TRACE(name.toStdString());
            Installation office;
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(installPair(name, localPriority, files, office, shop));
            std::unique_ptr<MountedShare> share;
            if (c.loss == Loss::ShareEmpty || c.loss == Loss::ShareWithExport) {
                share = MoveOntoShare(office.folder);
                if (!share->mounted()) {
                    continue;  // only the superuser mounts a share
                }
                ASSERT_EQ(runJob(office).exitCode, kExitOk) << logs(office).toStdString();
            }
            ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + QStringLiteral("/b.txt"),
                                              "modifica del negozio",
                                              QDateTime::currentDateTime()));
            switch (c.loss) {
                case Loss::WebEmptied:
                    QDir(webStore(name)).removeRecursively();
                    ASSERT_TRUE(QDir().mkpath(webStore(name)));
                    // An edit the office's own user made since is no part of what it lets go.
                    ASSERT_NO_FATAL_FAILURE(writeFile(office.folder + QStringLiteral("/c.txt"),
                                                      "modifica dell'ufficio",
                                                      QDateTime::currentDateTime()));
                    break;
                case Loss::ShareEmpty:
                case Loss::ShareWithExport:
                    share->unmount();
                    if (c.loss == Loss::ShareWithExport) {
                        ASSERT_NO_FATAL_FAILURE(writeFile(office.folder + "/export.csv",
                                                          "esportato stanotte",
                                                          QDateTime::currentDateTime()));
                    }
                    break;
                case Loss::ShareMissing:
                    QDir(office.folder).removeRecursively();
                    break;
            }
            const RunEnd let = runAllowingDeletions(office);
            EXPECT_EQ(let.exitCode == kExitOk, c.loss != Loss::ShareMissing)
                << logs(office).toStdString();
            if (c.loss == Loss::WebEmptied) {
                EXPECT_EQ(filesBelow(office.folder), QStringList{"c.txt"});
                EXPECT_EQ(readFile(webStore(name) + QStringLiteral("/c.txt")),
                          "modifica dell'ufficio");
                EXPECT_TRUE(logs(office).contains(kKeptEdit.arg("c.txt")))
                    << logs(office).toStdString();
            }
            if (c.loss == Loss::ShareMissing) {
                EXPECT_EQ(filesBelow(webStore(name)), files) << "nothing deleted on the web";
                EXPECT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
            } else {
                const QString told = refusal(shop);
                EXPECT_TRUE(told.startsWith(QStringLiteral("La cartella WEB ") + name))
                    << told.toStdString();
            }
            EXPECT_EQ(filesBelow(shop.folder), files) << logs(shop).toStdString();
            EXPECT_EQ(readFile(shop.folder + QStringLiteral("/b.txt")), "modifica del negozio");
        }
    }
}

// An exchange folder: the shop's user deletes the 3 handled invoices and the shop's job stops;
// the office's user corrects one of them, and the office's job sends the correction, or has
// not run yet; the shop's operator then lets the deletions through. The correction, made after
// the stop counted the invoices, is no deletion anyone let through: it ends on every side at
// either priority, and the installation that meets it names it. So it does where the
// let-through run is killed before the correction reaches the shop: the next job brings it.
TEST_F(LetThroughRuns, ALetThroughDeletesNoEditMadeAfterTheStop) {
    const QStringList files{"fattura-1.pdf", "fattura-2.pdf", "fattura-3.pdf", "leggimi1.txt"};
    const QString corrected = QStringLiteral("fattura-2.pdf");
    const QByteArray correction = "fattura 2, importo corretto";
    const struct {
        const char* name;
        bool sent;
        bool killed;  // the shop's let-through run ends before it places the correction
    } cases[] = {{"sent", true, false}, {"sent-killed", true, true}, {"unsent", false, false}};
    for (const auto& c : cases) {
        const bool sent = c.sent;
        for (const bool localPriority : {true, false}) {
            const QString name =
                QStringLiteral("cambio-%1-%2").arg(c.name, localPriority ? "lp" : "wp");
            SCOPED_TRACE(name.toStdString());
            Installation office;
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(installPair(name, localPriority, files, office, shop));
            for (const QString& invoice : files.mid(0, 3)) {
                ASSERT_TRUE(QFile::remove(shop.folder + u'/' + invoice));
            }
            EXPECT_NE(refusal(shop), QString());
            ASSERT_NO_FATAL_FAILURE(writeFile(office.folder + u'/' + corrected, correction,
                                              QDateTime::currentDateTime()));
            if (sent) {
                ASSERT_EQ(runJob(office).exitCode, kExitOk) << logs(office).toStdString();
                ASSERT_EQ(readFile(webStore(name) + u'/' + corrected), correction);
            }
            if (c.killed) {
                ASSERT_TRUE(
                    runAllowingDeletions(shop, {{"CORVANE_TEST_KILL_AT_MOMENT", "download-noted"}})
                        .killed)
                    << logs(shop).toStdString();
            } else {
                ASSERT_EQ(runAllowingDeletions(shop).exitCode, kExitOk) << logs(shop).toStdString();
            }
            // Each side's next jobs: a killed run's deletions reach the office a job later.
            for (const Installation* next : {&office, &shop, &office}) {
                ASSERT_EQ(runJob(*next).exitCode, kExitOk) << logs(*next).toStdString();
            }
            ASSERT_NO_FATAL_FAILURE(expectEverywhere({office.folder, webStore(name), shop.folder},
                                                     {corrected, files.last()}, corrected,
                                                     correction));
            // Sent, the shop's let-through meets it on the web; not yet sent, the office's
            // taking of the note meets it here.
            EXPECT_TRUE(logs(sent ? shop : office).contains(kKeptEdit.arg(corrected)))
                << logs(sent ? shop : office).toStdString();
        }
    }
}

}  // namespace
