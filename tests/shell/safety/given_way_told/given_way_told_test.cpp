#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "tests/shell/safety/folder_pair_test.h"

namespace {

const QString kToldFolder = QStringLiteral("avvisate");
const QString kFile = QStringLiteral("ordine.txt");
// Where a run is held: after its scans; once its upload is recorded, not committed.
const QString kAfterScans = QStringLiteral("Iniziare il nocciolo di sincronizzazione");
const QString kAfterUpload = QStringLiteral("small-upload-recorded");
// The counts of a job's line that tell an installation its own edit gave way or was kept under
// its old name.
const QString kReplacedCount =
    QStringLiteral("modifiche inviate da qui sostituite o cancellate da un'altra installazione: ");
const QString kDiscardedCount = QStringLiteral("modifiche scartate dalla regola dei conflitti: ");
const QString kKeptCount =
    QStringLiteral("modifiche tenute sotto il vecchio nome di un file spostato o rinominato: ");
const QString kKeptLine = QStringLiteral("Modifica tenuta sotto il vecchio nome: docs/a.txt (");

// Two offices, A and B, of one web folder, whose jobs run as cron runs them: each job's standard
// error, which cron mails, is kept.
class GivenWayTold : public FolderPairTest {
  protected:
    GivenWayTold() : FolderPairTest("run_safety_told_loss", kToldFolder) {}

    // A job of `shop`, run whole.
    void runTold(const Installation& shop) {
        const auto run = start(shop, {}, true);
        ASSERT_NO_FATAL_FAILURE(ended(*run, shop));
    }

    // Waits for the end of `run`, a job of `shop`, which must end well; keeps its standard error.
    void ended(QProcess& run, const Installation& shop) {
        const RunEnd end = finish(run);
        const QString errors = QString::fromUtf8(run.readAllStandardError());
        told_[shop.home].append(errors);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << errors.toStdString() << logs(shop).toStdString();
    }

    bool keepsErrors() const override { return true; }
    void runWhole(const Installation& shop) override { runTold(shop); }
    void endHeld(QProcess& run, const Installation& shop) override { ended(run, shop); }

    // Both jobs started together, in whatever order the machine runs them.
    void together(const Installation& a, const Installation& b) {
        const auto runA = start(a, {}, true);
        const auto runB = start(b, {}, true);
        ASSERT_NO_FATAL_FAILURE(ended(*runA, a));
        ASSERT_NO_FATAL_FAILURE(ended(*runB, b));
    }

    // Whether a job of `shop` printed the one line of a job that ended well with warnings, naming
    // the job, with `count` among its counts, and its log file, which names `named`.
    bool told(const Installation& shop, const QString& count, const QString& named) const {
        static const QRegularExpression line(
            QStringLiteral("^Corvane (\\S+) terminato con avvisi: (.*) \\(log: ([^)\\n]+)\\)\\n$"));
        for (const QString& errors : told_.value(shop.home)) {
            const QRegularExpressionMatch match = line.match(errors);
            if (match.hasMatch() && match.captured(1) == shop.job &&
                match.captured(2).contains(count) &&
                readFile(match.captured(3)).contains(named.toUtf8())) {
                return true;
            }
        }
        return false;
    }

    // What the jobs of `shop` printed, for a failure's message.
    std::string printed(const Installation& shop) const {
        return told_.value(shop.home).join(QStringLiteral("|")).toStdString();
    }

    QHash<QString, QStringList> told_;
};

// Where the loser is told: the line the winner's version writes in its log, and the count of its
// job's line.
struct Loss {
    const char* line;
    const QString& count;
};

const Loss kReplaced{
    "Modifica inviata da qui sostituita dal WEB con quella di un'altra installazione (vinta per "
    "la priorità, o fatta dopo): ordine.txt",
    kReplacedCount};
const Loss kDeleted{
    "Modifica inviata da qui cancellata dal WEB da un'altra installazione, vinta per la "
    "priorità: ordine.txt",
    kReplacedCount};
const Loss kDiscarded{"Modifica scartata dalla regola dei conflitti (vince il lato W): ordine.txt",
                      kDiscardedCount};

// A and B hold ordine.txt; A's user edits it, B's user edits it too, or deletes it, the same day.
// However their jobs meet, the installation whose edit gave way is told on its job's standard
// error, as the one whose edit won is, with the count and the log file that names the file, and
// its job still ends with status 0: at local priority, where the loser learns of it when the
// winner's version or deletion reaches it, and at web priority, where the loser's own rule
// discards its edit. (Where A's edit wins over B's deletion, no edit gave way.)
TEST_F(GivenWayTold, TheInstallationWhoseEditGaveWayIsToldOnItsJobsStandardError) {
    const struct {
        const char* what;
        bool localWins;
        bool deletedByB;
        int trials;
        // A's and B's jobs of the day, as many nights as it takes.
        std::function<void(const Installation& a, const Installation& b)> runs;
    } cases[] = {
        {"A then B, local priority", true, false, 1,
         [this](const Installation& a, const Installation& b) {
             runTold(a);
             runTold(b);
         }},
        {"A then B, B deleted the file, local priority", true, true, 1,
         [this](const Installation& a, const Installation& b) {
             runTold(a);
             runTold(b);
         }},
        {"A then B, web priority", false, false, 1,
         [this](const Installation& a, const Installation& b) {
             runTold(a);
             runTold(b);
         }},
        {"jobs started together on three nights, local priority", true, false, 6,
         [this](const Installation& a, const Installation& b) {
             for (int night = 0; night < 3; ++night) {
                 together(a, b);
             }
         }},
        {"jobs started together, B deleted the file, local priority", true, true, 3,
         [this](const Installation& a, const Installation& b) {
             for (int night = 0; night < 3; ++night) {
                 together(a, b);
             }
         }},
        {"jobs started together on three nights, web priority", false, false, 3,
         [this](const Installation& a, const Installation& b) {
             for (int night = 0; night < 3; ++night) {
                 together(a, b);
             }
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        int toldLosers = 0;
        int gaveWay = 0;
        int editWon = 0;
        for (int trial = 0; trial < c.trials; ++trial) {
            SCOPED_TRACE(::testing::Message() << c.what << ", trial " << trial);
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(
                installPair(QStringLiteral("Avvisata"), ++n, c.localWins, a, b));
            save(a.folder, kFile, "prima versione");
            save(a.folder, QStringLiteral("resta.txt"), "resta");
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            save(a.folder, kFile, "modifica di A");
            if (c.deletedByB) {
                ASSERT_TRUE(QFile::remove(b.folder + u'/' + kFile));
            } else {
                save(b.folder, kFile, "modifica di B");
            }
            told_.clear();
            ASSERT_NO_FATAL_FAILURE(c.runs(a, b));
            // The next night's jobs, one after the other, bring the winner's version everywhere.
            ASSERT_NO_FATAL_FAILURE(runTold(a));
            ASSERT_NO_FATAL_FAILURE(runTold(b));
            const QByteArray kept = readFile(webStore(kToldFolder) + u'/' + kFile);
            EXPECT_EQ(readFile(a.folder + u'/' + kFile), kept);
            EXPECT_EQ(readFile(b.folder + u'/' + kFile), kept);
            const bool aWon = kept == "modifica di A";
            if (c.deletedByB && aWon) {
                // A's edit won over B's deletion: no edit gave way.
                EXPECT_FALSE(told(a, kReplacedCount, QString())) << printed(a);
                ++editWon;
                continue;
            }
            ++gaveWay;
            const Installation& loser = aWon ? b : a;
            const Installation& winner = aWon ? a : b;
            const QString lost = logs(loser);
            const Loss& loss = lost.contains(QString::fromUtf8(kDiscarded.line)) ? kDiscarded
                               : c.deletedByB                                    ? kDeleted
                                                                                 : kReplaced;
            EXPECT_TRUE(lost.contains(QString::fromUtf8(loss.line))) << lost.toStdString();
            const bool loserTold = told(loser, loss.count + u'1', QString::fromUtf8(loss.line));
            EXPECT_TRUE(loserTold) << "the jobs of " << (aWon ? "B" : "A") << ", whose edit gave "
                                   << "way, printed: " << printed(loser) << "\n"
                                   << lost.toStdString();
            EXPECT_FALSE(told(winner, kReplacedCount, QString())) << printed(winner);
            toldLosers += loserTold ? 1 : 0;
        }
        std::cout << "[figures] " << c.what << ": the losing installation's job told in "
                  << toldLosers << " of " << gaveWay << " trials where an edit gave way";
        if (editWon > 0) {
            std::cout << " (in " << editWon << " more A's edit won over the deletion)";
        }
        std::cout << "\n";
    }
}

// How the jobs of A, which moved a file away keeping a copy of it elsewhere, and of B, which
// edited it, meet: `x` and `y` are A and B, or B and A.
struct Night {
    const char* what;
    std::function<void(const Installation& x, const Installation& y)> runs;
};

// A's user moves docs/a.txt to z/docs/a.txt and keeps a backup copy a2.txt, while B's user
// edits docs/a.txt: which of the two copies is the file cannot be told, and B's edit is kept
// under its old name on every side (unless B's run found the move on the web first, where the
// edit follows the moved file). However the two jobs meet (one held after its scans or its
// upload while the other runs, both held, either first), and whether or not B's scan found its
// version on the web before A's run kept it, B, whose edit it is, names it in its log and counts
// it on its job's line, once.
TEST_F(GivenWayTold, AnEditKeptUnderItsOldNameIsNamedAtItsOwnInstallationWhateverTheOrder) {
    const std::vector<Night> nights = {
        {"X then Y",
         [this](const Installation& x, const Installation& y) {
             runTold(x);
             runTold(y);
         }},
        {"X held after its scans while Y runs",
         [this](const Installation& x, const Installation& y) { holdAcross(x, kAfterScans, y); }},
        {"X held after its upload while Y runs",
         [this](const Installation& x, const Installation& y) { holdAcross(x, kAfterUpload, y); }},
        {"both held after their scans, X goes on first",
         [this](const Installation& x, const Installation& y) {
             holdBoth(x, kAfterScans, y, kAfterScans);
         }},
        {"X held after its upload, Y after its scans, X goes on first",
         [this](const Installation& x, const Installation& y) {
             holdBoth(x, kAfterUpload, y, kAfterScans);
         }},
    };
    int n = 0;
    for (const bool localWins : {false, true}) {
        int trials = 0;
        int named = 0;
        int counted = 0;
        int followed = 0;
        for (const Night& night : nights) {
            for (const bool aFirst : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << night.what << " with X " << (aFirst ? "A" : "B")
                             << (localWins ? ", local priority" : ", web priority"));
                Installation a;
                Installation b;
                ASSERT_NO_FATAL_FAILURE(
                    installPair(QStringLiteral("Tenuta"), ++n, localWins, a, b));
                for (const char* name : {"docs/a.txt", "docs/b.txt", "resta.txt"}) {
                    save(a.folder, QString::fromLatin1(name), QByteArray("prima di ") + name);
                }
                ASSERT_NO_FATAL_FAILURE(runClean(a));
                ASSERT_NO_FATAL_FAILURE(runClean(b));
                ASSERT_TRUE(QFile::copy(a.folder + "/docs/a.txt", a.folder + "/a2.txt"));
                ASSERT_TRUE(QDir().mkpath(a.folder + "/z/docs"));
                ASSERT_TRUE(QDir().rename(a.folder + "/docs/a.txt", a.folder + "/z/docs/a.txt"));
                save(b.folder, QStringLiteral("docs/a.txt"), "modifica di B");
                told_.clear();
                ASSERT_NO_FATAL_FAILURE(aFirst ? night.runs(a, b) : night.runs(b, a));
                // The next days' jobs follow each other, B's first: its scan finds its version
                // on the web before A's run may keep it.
                for (const Installation* shop : {&b, &a, &b, &a, &b}) {
                    ASSERT_NO_FATAL_FAILURE(runTold(*shop));
                }
                const auto onWeb = contents(webStore(kToldFolder));
                EXPECT_EQ(contents(a.folder), onWeb);
                EXPECT_EQ(contents(b.folder), onWeb);
                if (onWeb.value(QStringLiteral("docs/a.txt")) != "modifica di B") {
                    // Where B's run found the move on the web before A's run met B's edit, the
                    // edit followed the moved file, and B's log says so: nothing was kept.
                    EXPECT_EQ(onWeb.value(QStringLiteral("z/docs/a.txt")), "modifica di B")
                        << QStringList(onWeb.keys()).join(u' ').toStdString();
                    EXPECT_TRUE(logs(b).contains(QStringLiteral("Spostato sul WEB: docs/a.txt")))
                        << logs(b).toStdString();
                    ++followed;
                    continue;
                }
                const QString atB = logs(b);
                // Never left unnamed. Where B's own run met the move first and kept its edit
                // itself, and A's run then kept the same version and noted it, B names it a
                // second time when it reads the note: told twice, never lost.
                EXPECT_GE(atB.count(kKeptLine), 1) << atB.toStdString();
                EXPECT_LE(atB.count(kKeptLine), 2) << atB.toStdString();
                const bool toldB = told(b, kKeptCount + u'1', kKeptLine);
                EXPECT_TRUE(toldB) << printed(b);
                ++trials;
                named += atB.contains(kKeptLine) ? 1 : 0;
                counted += toldB ? 1 : 0;
            }
        }
        std::cout << "[figures] " << (localWins ? "local" : "web") << " priority: the edit kept "
                  << "under its old name named in B's log in " << named << " of " << trials
                  << " trials, counted on its job's line in " << counted << " (" << followed
                  << " more followed the move)\n";
    }
}

}  // namespace
