#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <functional>
#include <iostream>

#include "tests/shell/safety/folder_pair_test.h"

namespace {

const QString kWebFolder = QStringLiteral("incrociate");
const QString kHeldAt = QStringLiteral("Iniziare il nocciolo di sincronizzazione");
// The files of the folder one installation renames, and those the other edits meanwhile.
constexpr int kFiles = 60;
constexpr int kEdited = 20;

// Two installations, A and B, of one web folder, whose runs cross or follow each other.
class CrossedRuns : public FolderPairTest {
  protected:
    CrossedRuns() : FolderPairTest("run_safety_crossed", kWebFolder) {}

    // `first` held after its scans while `second` runs whole; then `first` goes on.
    void runCrossed(const Installation& first, const Installation& second) {
        const QString pause = scratchPath(QStringLiteral("crossed-pause"));
        const auto held = startHeldAt(first, kHeldAt, pause);
        ASSERT_NO_FATAL_FAILURE(runClean(second));
        QFile::remove(pause);
        const RunEnd end = finish(*held);
        EXPECT_FALSE(end.killed);
        EXPECT_EQ(end.exitCode, kExitOk) << logs(first).toStdString();
    }

    // The user of the folder `folder` saves `bytes` as `name`, a minute later than before.
    void save(const QString& folder, const QString& name, const QByteArray& bytes) {
        writeFile(folder + u'/' + name, bytes,
                  QDateTime::currentDateTime().addSecs(-30000 + ++saves_ * 60));
    }

    static QString fileName(int i) {
        return QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    }

    // A and B hold the folder progetti of kFiles files; A's user renames it "progetti 2025", and
    // B's user edits kEdited of its files. What every side should hold in the end.
    QMap<QString, QByteArray> renameThereAndEditHere(const Installation& a, const Installation& b) {
        QMap<QString, QByteArray> expected;
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray first = "first " + fileName(i).toUtf8();
            save(a.folder, "progetti/" + fileName(i), first);
            expected.insert("progetti 2025/" + fileName(i), first);
        }
        runClean(a);
        runClean(b);
        EXPECT_TRUE(
            QDir(a.folder).rename(QStringLiteral("progetti"), QStringLiteral("progetti 2025")));
        for (int k = 0; k < kEdited; ++k) {
            const QString file = fileName(k * (kFiles / kEdited));
            const QByteArray edit = "B edit of " + file.toUtf8();
            save(b.folder, "progetti/" + file, edit);
            expected.insert("progetti 2025/" + file, edit);
        }
        return expected;
    }

    // After the runs of B, A, B and A every side holds `expected`, nothing under the old
    // folder's name, and no line says an edit gave way. Returns how many of B's edits the web holds
    // under the new name.
    int settle(const Installation& a, const Installation& b,
               const QMap<QString, QByteArray>& expected,
               const QString& oldFolder = QStringLiteral("progetti")) {
        for (const Installation* shop : {&b, &a, &b, &a}) {
            runClean(*shop);
            if (HasFatalFailure()) {
                return 0;
            }
        }
        const auto onWeb = contents(webStore(kWebFolder));
        EXPECT_EQ(differences(onWeb, expected), QStringList()) << "the web";
        EXPECT_EQ(differences(contents(a.folder), expected), QStringList()) << "A";
        EXPECT_EQ(differences(contents(b.folder), expected), QStringList()) << "B";
        for (const QString& root : {webStore(kWebFolder), a.folder, b.folder}) {
            EXPECT_FALSE(QFileInfo::exists(root + u'/' + oldFolder)) << root.toStdString();
        }
        // A's uploads were the rename alone, and B's edits all live on: neither log says an edit
        // sent from there gave way.
        for (const Installation* shop : {&a, &b}) {
            EXPECT_FALSE(logs(*shop).contains(QStringLiteral("sostituita dal WEB")))
                << logs(*shop).toStdString();
        }
        int underNewName = 0;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            underNewName +=
                it.value().startsWith("B edit") && onWeb.value(it.key()) == it.value() ? 1 : 0;
        }
        return underNewName;
    }

    // The names whose bytes differ between `held` and `expected`, or that only one holds.
    static QStringList differences(const QMap<QString, QByteArray>& held,
                                   const QMap<QString, QByteArray>& expected) {
        QStringList names;
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (expected.value(it.key()) != it.value()) {
                names.append(it.key() + QStringLiteral(": ") + QString::fromUtf8(it.value()));
            }
        }
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!held.contains(it.key())) {
                names.append(it.key() + QStringLiteral(" missing"));
            }
        }
        return names;
    }

    // Waits until the clock has passed the second of the time of each of `paths`.
    static void waitPastTimeOf(const QStringList& paths) {
        qint64 latest = 0;
        for (const QString& path : paths) {
            latest = std::max(latest, QFileInfo(path).lastModified().toSecsSinceEpoch());
        }
        while (QDateTime::currentSecsSinceEpoch() <= latest) {
            QThread::msleep(20);
        }
    }

    int saves_ = 0;
};

// How the runs of A, which renamed a folder, and of B, which edited files inside it, meet.
struct Crossing {
    const char* what;
    std::function<void(const Installation& a, const Installation& b)> runs;
};

// The office shape: A renames a folder while B edits files inside it, and the two runs cross,
// however they meet: A's run sends the folder under its new name while B's edits go up under the
// old one, or B's run, held, sends its edits after A's rename went through. The runs that follow
// settle them as runs that followed each other do: every edit of B's under the new name on every
// side, no stale copy beside it, nothing left under the old name, nothing lost.
TEST_F(CrossedRuns, ARenameCrossingEditsInsideEndsWithTheEditsUnderTheNewName) {
    const std::vector<Crossing> crossings{
        {"in sequence, A then B",
         [&](const Installation& a, const Installation& b) {
             runClean(a);
             runClean(b);
         }},
        {"A held after its scans while B runs",
         [&](const Installation& a, const Installation& b) { runCrossed(a, b); }},
        {"B held after its scans while A runs",
         [&](const Installation& a, const Installation& b) { runCrossed(b, a); }},
    };
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const Crossing& crossing : crossings) {
            SCOPED_TRACE(::testing::Message()
                         << crossing.what << (localWins ? ", local priority" : ", web priority"));
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Incrocio"), ++n, localWins, a, b));
            QMap<QString, QByteArray> expected;
            ASSERT_NO_FATAL_FAILURE(expected = renameThereAndEditHere(a, b));
            ASSERT_NO_FATAL_FAILURE(crossing.runs(a, b));
            int underNewName = 0;
            ASSERT_NO_FATAL_FAILURE(underNewName = settle(a, b, expected));
            std::cout << "[figures] " << crossing.what << ", " << (localWins ? "local" : "web")
                      << " priority: " << underNewName << " of " << kEdited
                      << " edits under the new name\n";
        }
    }
}

// A renames sub to sub2 while B's user edits sub/x.txt, alone or one of two copies of a form (the
// other sub/b/x.txt, a level deeper, of the same bytes and time). A's run is held once its first
// upload is recorded (the new names going up, the old ones still on the web), and B's run starts
// then and is held after its scans, which list both folders; A's run ends, then B's. The runs
// that follow end as runs in sequence do: B's edit in sub2/x.txt on every side, the copy in
// sub2/b/x.txt unchanged, nothing left under sub, no edit discarded, at both priorities.
TEST_F(CrossedRuns, ARenameWhoseRunBStartsInsideEndsWithBsEditUnderTheNewName) {
    const QDateTime saved = QDateTime::currentDateTime().addDays(-2);
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const bool deeperCopy : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (deeperCopy ? "a copy a level deeper, " : "")
                                              << (localWins ? "local priority" : "web priority"));
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Avviata"), ++n, localWins, a, b));
            QMap<QString, QByteArray> expected;
            for (const char* file : {"x.txt", "y.txt", "z.txt"}) {
                const QByteArray bytes = QByteArray("first ") + file;
                ASSERT_NO_FATAL_FAILURE(
                    writeFile(a.folder + QStringLiteral("/sub/") + file, bytes, saved));
                expected.insert(QStringLiteral("sub2/") + file, bytes);
            }
            if (deeperCopy) {
                ASSERT_NO_FATAL_FAILURE(writeFile(a.folder + "/sub/b/x.txt", "first x.txt", saved));
                expected.insert(QStringLiteral("sub2/b/x.txt"), "first x.txt");
            }
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_TRUE(QDir(a.folder).rename(QStringLiteral("sub"), QStringLiteral("sub2")));
            save(b.folder, QStringLiteral("sub/x.txt"), "B edit of x");
            expected.insert(QStringLiteral("sub2/x.txt"), "B edit of x");

            const QString pauseA = scratchPath(QStringLiteral("started-inside-pause-a"));
            const QString pauseB = scratchPath(QStringLiteral("started-inside-pause-b"));
            const auto heldA = startHeldAt(a, QStringLiteral("small-upload-recorded"), pauseA);
            ASSERT_TRUE(QFile::exists(pauseA));
            const auto heldB = startHeldAt(b, kHeldAt, pauseB);
            ASSERT_TRUE(QFile::exists(pauseB));
            QFile::remove(pauseA);
            const RunEnd endA = finish(*heldA);
            EXPECT_FALSE(endA.killed);
            EXPECT_EQ(endA.exitCode, kExitOk) << logs(a).toStdString();
            QFile::remove(pauseB);
            const RunEnd endB = finish(*heldB);
            EXPECT_FALSE(endB.killed);
            EXPECT_EQ(endB.exitCode, kExitOk) << logs(b).toStdString();
            ASSERT_NO_FATAL_FAILURE(settle(a, b, expected, QStringLiteral("sub")));
            for (const Installation* shop : {&a, &b}) {
                EXPECT_FALSE(logs(*shop).contains(QStringLiteral("Modifica scartata")))
                    << logs(*shop).toStdString();
            }
        }
    }
}

// A changes something inside sub/, which A's run brings into the web's folder sub/ and B's run
// into B's: the time of B's folder changes, and of the web's unless a site writes the edit into
// its file in place. Neither is a change of the folder's own: B's next run, against a site
// whose mkdir fails, sends nothing and ends well. Then A deletes sub/ with all it holds: after
// the runs of A, B and A no side holds sub/, which would otherwise come back empty on the web
// or on A.
TEST_F(CrossedRuns, AFolderThatReceivedChangesIsNoChangeOfItsOwnAndGoesWhenDeleted) {
    const struct {
        const char* what;
        std::function<void(const QString& a)> change;
        const char* site;  // the address prefix of A's run that brings the change up
    } cases[] = {
        {"an edit", [&](const QString& a) { save(a, "sub/x.txt", "A edit of x"); }, ""},
        {"an edit written in place on the web",
         [&](const QString& a) { save(a, "sub/x.txt", "A edit of x"); }, "/inplace"},
        {"a new file", [&](const QString& a) { save(a, "sub/w.txt", "new w"); }, ""},
        {"a new folder", [&](const QString& a) { save(a, "sub/deep/d.txt", "new d"); }, ""},
        {"a deletion", [](const QString& a) { ASSERT_TRUE(QFile::remove(a + "/sub/y.txt")); }, ""},
    };
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", local priority" : ", web priority"));
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Ricevuta"), ++n, localWins, a, b));
            save(a.folder, "sub/x.txt", "first x");
            save(a.folder, "sub/y.txt", "first y");
            // Files beside sub, so that its removal is no lost side.
            for (const char* name :
                 {"resta.txt", "resta2.txt", "resta3.txt", "resta4.txt", "resta5.txt"}) {
                save(a.folder, name, "stays");
            }
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            // Folder times are compared by the second: what the runs write into sub/ comes in a
            // later one than the times recorded.
            waitPastTimeOf({webStore(kWebFolder) + "/sub", b.folder + "/sub"});
            ASSERT_NO_FATAL_FAILURE(c.change(a.folder));
            setAddress(a, address_ + QLatin1String(c.site) + QStringLiteral("/v5"));
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            setAddress(a, siteAddress());
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_EQ(contents(b.folder), contents(a.folder));

            setAddress(b, siteAddress(QStringLiteral("mkdir-http500")));
            const RunEnd next = runJob(b);
            setAddress(b, siteAddress());
            EXPECT_FALSE(next.killed);
            EXPECT_EQ(next.exitCode, kExitOk) << "B's next run sent a folder:\n"
                                              << logs(b).toStdString();

            ASSERT_TRUE(QDir(a.folder + "/sub").removeRecursively());
            for (const Installation* shop : {&a, &b, &a}) {
                ASSERT_NO_FATAL_FAILURE(runClean(*shop));
            }
            const QMap<QString, QByteArray> expected{{"resta.txt", "stays"},
                                                     {"resta2.txt", "stays"},
                                                     {"resta3.txt", "stays"},
                                                     {"resta4.txt", "stays"},
                                                     {"resta5.txt", "stays"}};
            for (const QString& root : {webStore(kWebFolder), a.folder, b.folder}) {
                EXPECT_FALSE(QFileInfo::exists(root + "/sub")) << root.toStdString();
                EXPECT_EQ(contents(root), expected) << root.toStdString();
            }
        }
    }
}

// A deletes moduli/a.txt, one of two copies of a template saved at one time under one file name,
// while B's edit of it crosses A's run, which then cannot delete it on the web. The other copy,
// in a folder of its own, is no rename of it: B's edit stays under moduli/a.txt on every side,
// the other copy keeps its bytes, at both priorities.
TEST_F(CrossedRuns, AnEditCrossingTheDeletionOfOneOfTwoTemplateCopiesStaysUnderItsName) {
    int n = 0;
    for (const bool localWins : {false, true}) {
        SCOPED_TRACE(localWins ? "local priority" : "web priority");
        Installation a;
        Installation b;
        ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Modello"), ++n, localWins, a, b));
        const QDateTime saved = QDateTime::currentDateTime().addDays(-2);
        for (const char* name : {"moduli/a.txt", "copie/a.txt"}) {
            ASSERT_NO_FATAL_FAILURE(writeFile(a.folder + u'/' + name, "modulo", saved));
        }
        ASSERT_NO_FATAL_FAILURE(runClean(a));
        ASSERT_NO_FATAL_FAILURE(runClean(b));
        ASSERT_TRUE(QFile::remove(a.folder + "/moduli/a.txt"));
        save(b.folder, "moduli/a.txt", "modifica di B");
        ASSERT_NO_FATAL_FAILURE(runCrossed(a, b));
        for (const Installation* shop : {&b, &a, &b, &a}) {
            ASSERT_NO_FATAL_FAILURE(runClean(*shop));
        }
        const QMap<QString, QByteArray> expected{{"copie/a.txt", "modulo"},
                                                 {"moduli/a.txt", "modifica di B"}};
        EXPECT_EQ(differences(contents(webStore(kWebFolder)), expected), QStringList());
        EXPECT_EQ(differences(contents(a.folder), expected), QStringList());
        EXPECT_EQ(differences(contents(b.folder), expected), QStringList());
    }
}

// A's folder progetti holds two copies of one form of one time and the same bytes, side by side
// (a/modulo.txt and b/modulo.txt) or one a level deeper than the other (modulo.txt and
// b/modulo.txt), or A's user makes the second while renaming, before A's run that B's is held
// across; A renames the folder while B edits one copy, and the runs cross. B's edit is never on no
// side: it follows the copy it was made to, the one at the same place below the renamed folder,
// on every side, the other copy unchanged and nothing left under the old name.
TEST_F(CrossedRuns, ARenameCrossingAnEditOfOneOfTwoCopiesOfAFormFollowsTheEditedCopy) {
    const struct {
        const char* what;
        const char* edited;   // the copy B's user edits, below the renamed folder
        const char* other;    // the other copy
        bool copiedOnRename;  // A's user makes the other copy in the renamed folder
        QByteArray second;    // the other copy's bytes
    } cases[] = {
        {"two copies before the rename", "a/modulo.txt", "b/modulo.txt", false, "modulo"},
        {"two filled copies before the rename", "a/modulo.txt", "b/modulo.txt", false, "moduli"},
        {"the second copy made by A's user while renaming", "a/modulo.txt", "b/modulo.txt", true,
         "modulo"},
        {"the other copy a level deeper", "modulo.txt", "b/modulo.txt", false, "modulo"},
        {"the edited copy a level deeper", "b/modulo.txt", "modulo.txt", false, "modulo"},
    };
    const QDateTime saved = QDateTime::currentDateTime().addDays(-2);
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const auto& c : cases) {
            for (const bool aHeld : {true, false}) {
                if (c.copiedOnRename && !aHeld) {
                    continue;  // a copy made beside a move on the web may be a backup
                }
                SCOPED_TRACE(::testing::Message()
                             << c.what << (aHeld ? ", A held" : ", B held")
                             << (localWins ? ", local priority" : ", web priority"));
                Installation a;
                Installation b;
                ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Copie"), ++n, localWins, a, b));
                QMap<QString, QByteArray> expected;
                for (int i = 0; i < 3; ++i) {
                    save(a.folder, "progetti/" + fileName(i), "first " + fileName(i).toUtf8());
                    expected.insert("progetti 2025/" + fileName(i),
                                    "first " + fileName(i).toUtf8());
                }
                const QString edited = QString::fromLatin1(c.edited);
                const QString other = QString::fromLatin1(c.other);
                ASSERT_NO_FATAL_FAILURE(
                    writeFile(a.folder + "/progetti/" + edited, "modulo", saved));
                if (!c.copiedOnRename) {
                    ASSERT_NO_FATAL_FAILURE(
                        writeFile(a.folder + "/progetti/" + other, c.second, saved));
                }
                ASSERT_NO_FATAL_FAILURE(runClean(a));
                ASSERT_NO_FATAL_FAILURE(runClean(b));
                ASSERT_TRUE(QDir(a.folder).rename(QStringLiteral("progetti"),
                                                  QStringLiteral("progetti 2025")));
                if (c.copiedOnRename) {
                    ASSERT_NO_FATAL_FAILURE(
                        writeFile(a.folder + "/progetti 2025/" + other, c.second, saved));
                }
                save(b.folder, "progetti/" + edited, "modifica di B");
                expected.insert("progetti 2025/" + edited, "modifica di B");
                expected.insert("progetti 2025/" + other, c.second);
                ASSERT_NO_FATAL_FAILURE(aHeld ? runCrossed(a, b) : runCrossed(b, a));
                ASSERT_NO_FATAL_FAILURE(settle(a, b, expected));
                for (const Installation* shop : {&a, &b}) {
                    EXPECT_FALSE(logs(*shop).contains(QStringLiteral("Modifica scartata")))
                        << logs(*shop).toStdString();
                }
            }
        }
    }
}

// A's run after the crossing, which lets B's edits follow the rename, is stopped where it has
// noted the first web copy it writes into a renamed file, or where its first upload is stored
// or recorded. The runs that follow still end as an unstopped run would have.
TEST_F(CrossedRuns, TheRunSettlingACrossedRenameStoppedLosesNothing) {
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const char* moment :
             {"followed-rename-noted", "small-upload-stored", "small-upload-recorded"}) {
            SCOPED_TRACE(::testing::Message()
                         << moment << (localWins ? ", local priority" : ", web priority"));
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Fermata"), ++n, localWins, a, b));
            QMap<QString, QByteArray> expected;
            ASSERT_NO_FATAL_FAILURE(expected = renameThereAndEditHere(a, b));
            ASSERT_NO_FATAL_FAILURE(runCrossed(a, b));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            const RunEnd stopped = runJob(
                a, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment)}});
            EXPECT_TRUE(stopped.killed) << logs(a).toStdString();
            waitForTheSiteToSettle();
            ASSERT_NO_FATAL_FAILURE(settle(a, b, expected));
        }
    }
}

// X sends its edit of ordine.txt; Y, whose user edited the file too before Y received X's edit,
// runs next. Where Y's priority keeps Y's edit (its local side wins), X's edit gives way on the
// web, and X's next run, which receives Y's, names the version X sent and that another
// installation's edit won; where Y's edit gives way instead, X's next run receives nothing and
// names nothing. X's own priority does not matter.
TEST_F(CrossedRuns, AnEditSentFromHereThatGaveWayOnAnotherInstallationIsNamedHere) {
    const QString line = QStringLiteral(
        "Modifica inviata da qui sostituita dal WEB con quella di un'altra installazione (vinta "
        "per la priorità, o fatta dopo): ordine.txt (salvata qui il ");
    int n = 0;
    for (const bool localWinsY : {true, false}) {
        for (const bool localWinsX : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "X's " << (localWinsX ? "local" : "web") << " priority, Y's "
                         << (localWinsY ? "local" : "web") << " priority");
            ++n;
            Installation x;
            Installation y;
            ASSERT_NO_FATAL_FAILURE(
                installPair(QStringLiteral("Ceduta"), n, localWinsX, localWinsY, x, y));
            save(x.folder, "ordine.txt", "prima versione");
            ASSERT_NO_FATAL_FAILURE(runClean(x));
            ASSERT_NO_FATAL_FAILURE(runClean(y));
            save(x.folder, "ordine.txt", "modifica di X");
            save(y.folder, "ordine.txt", "modifica di Y");
            ASSERT_NO_FATAL_FAILURE(runClean(x));
            ASSERT_NO_FATAL_FAILURE(runClean(y));
            const QByteArray winner = localWinsY ? "modifica di Y" : "modifica di X";
            ASSERT_EQ(readFile(webStore(kWebFolder) + "/ordine.txt"), winner);
            // A run's log may sort before an earlier one's: the lines are counted.
            const qsizetype before = logs(x).count(line);
            ASSERT_NO_FATAL_FAILURE(runClean(x));
            EXPECT_EQ(readFile(x.folder + "/ordine.txt"), winner);
            EXPECT_EQ(logs(x).count(line) - before, localWinsY ? 1 : 0) << logs(x).toStdString();
        }
    }
}

}  // namespace
