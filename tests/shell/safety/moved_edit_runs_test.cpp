#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <cstdio>
#include <functional>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

namespace {

// Relative name -> content.
using Files = QMap<QString, QByteArray>;
// A change a user makes below the folder `root` of one case.
using Change = std::function<void(const QString& root)>;

// Every file below `root`, with its content.
Files filesWithContent(const QString& root) {
    Files files;
    for (const QString& name : filesBelow(root)) {
        files.insert(name, readFile(root + u'/' + name));
    }
    return files;
}

// The contents of `files`, whatever their names.
QMultiMap<QByteArray, int> contentsOf(const Files& files) {
    QMultiMap<QByteArray, int> contents;
    for (const QByteArray& content : files) {
        contents.insert(content, 0);
    }
    return contents;
}

// Two offices, A and B, with a folder sync each of one web folder, run as a user runs them
// (`corvane /NAME/c`). A renames, moves or replaces a file, or the folder holding it, while B
// edits it; whichever of them runs first, and whichever side has priority, the edit is thrown
// away for no rename.
class MovedEditRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_moved_edits")));
    }

    // A and B anew on the empty web folder `webFolder`, with the priority given.
    void installPair(const QString& webFolder, bool localWins) {
        QDir(webStore(webFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(webFolder)));
        const auto install = [&](const QString& name, const QString& folderSync) {
            Installation shop = installFolderSync(name, folderSync, [&](const Installation& made) {
                Cartelli cartelli;
                QString err;
                cartelli.Crea(folderSync, made.folder, QString(), localWins, err, webFolder);
            });
            setAddress(shop, address_ + QStringLiteral("/v5"));
            return shop;
        };
        ASSERT_NO_FATAL_FAILURE(
            a_ = install(webFolder + QStringLiteral("-a"), QStringLiteral("Spostati_A")));
        ASSERT_NO_FATAL_FAILURE(
            b_ = install(webFolder + QStringLiteral("-b"), QStringLiteral("Spostati_B")));
        web_ = webStore(webFolder);
    }

    // A run that ends well; its log is added to `runLogs_`, and a run of B's to `bLogs_`.
    void runClean(const Installation& shop) {
        QDir(shop.home + QStringLiteral("/CurrentLogs")).removeRecursively();
        const RunEnd end = runJob(shop);
        const QString log = logs(shop);
        runLogs_ += log;
        if (shop.home == b_.home) {
            bLogs_ += log;
        }
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << log.toStdString();
    }

    // The files of the three sides below `folder` ("" for all).
    Files atA(const QString& folder = {}) const { return filesWithContent(a_.folder + folder); }
    Files atB(const QString& folder = {}) const { return filesWithContent(b_.folder + folder); }
    Files onWeb(const QString& folder = {}) const { return filesWithContent(web_ + folder); }

    Installation a_;
    Installation b_;
    QString web_;
    QString runLogs_;
    QString bLogs_;
};

// Contents no two cases share, nor two files of a case unless given alike: a file's bytes tell
// which case, and which file, they belong to. Each case's files have a length of their own.
QByteArray contentOf(int caseNumber, const QString& what) {
    QByteArray content = "caso " + QByteArray::number(caseNumber) + ": " + what.toUtf8();
    return content.leftJustified(40 + 9 * caseNumber, '.');
}

const QString kDiscarded =
    QStringLiteral("Modifica scartata dalla regola dei conflitti (vince il lato ");
const QString kKept = QStringLiteral("Modifica tenuta sotto il vecchio nome: ");
const QString kDeletedHere = QStringLiteral(
    "Modifica inviata da qui cancellata dal WEB da un'altra installazione, vinta per la "
    "priorità: ");

const QDateTime kLongAgo = QDateTime::currentDateTime().addSecs(-86400);

Change writing(const QString& name, const QByteArray& content, int secondsLater = 0) {
    return [=](const QString& root) {
        writeFile(root + u'/' + name, content, kLongAgo.addSecs(3600 + secondsLater));
    };
}

Change moving(const QString& from, const QString& to) {
    return [=](const QString& root) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root + u'/' + to).path()));
        ASSERT_TRUE(QDir().rename(root + u'/' + from, root + u'/' + to));
    };
}

Change copying(const QString& from, const QString& to) {
    return [=](const QString& root) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root + u'/' + to).path()));
        ASSERT_TRUE(QFile::copy(root + u'/' + from, root + u'/' + to));
    };
}

Change removing(const QString& name) {
    return [=](const QString& root) { ASSERT_TRUE(QFile::remove(root + u'/' + name)); };
}

Change making(const QString& folder) {
    return [=](const QString& root) { ASSERT_TRUE(QDir().mkpath(root + u'/' + folder)); };
}

Change both(const Change& first, const Change& second) {
    return [=](const QString& root) {
        first(root);
        second(root);
    };
}

// What becomes of B's edit.
enum class Outcome {
    FollowsTheRename,  // under the new name only; the old name is gone everywhere
    KeptUnderOldName,  // under the old name beside the moved copy, named on B and counted as kept
    KeptAside,         // both contents under names of their own (a kind clash)
    // Copies alike: where the renamer runs first the edit follows the copy at its place;
    // where the editor runs first the rename is not yet known and the edit stays, named.
    FollowsWhereTheRenameIsKnown,
    ByThePriority,  // a true deletion: the second run's side decides, named where lost
};

// The shapes of a rename, a move or a replacement A makes while B edits a file, in both orders
// of the two runs and at both priorities. All cases of one order and priority share the runs,
// each in a folder of its own; no two cases share a length of file, so that nothing of one can
// be taken for a copy of another's.
TEST_F(MovedEditRuns, AFileRenamedMovedOrReplacedOnOneSideKeepsTheOtherSidesEdit) {
    struct Case {
        const char* what;
        QStringList files;       // made by A, synchronised everywhere before the changes
        QStringList alike = {};  // files of one content (a template's copies)
        Change byA;              // A's rename, move or replacement, made before A's run
        QString edited;          // the file B edits
        Outcome outcome;
        QString renamedTo = {};  // where a rename the edit follows puts it
    };
    const Case cases[] = {
        {"a folder renamed",
         {"sub/a.txt", "sub/b.txt", "sub/c.txt"},
         {},
         moving("sub", "sub2"),
         "sub/a.txt",
         Outcome::FollowsTheRename,
         "sub2/a.txt"},
        {"a file moved into a folder",
         {"a.txt", "b.txt"},
         {},
         moving("a.txt", "arch/a.txt"),
         "a.txt",
         Outcome::FollowsTheRename,
         "arch/a.txt"},
        {"a file renamed",
         {"a.txt", "c.txt"},
         {},
         moving("a.txt", "b.txt"),
         "a.txt",
         Outcome::FollowsTheRename,
         "b.txt"},
        {"copies of one template in a folder renamed",
         {"moduli/m1.txt", "moduli/m2.txt", "moduli/m3.txt", "moduli/m4.txt"},
         {"moduli/m1.txt", "moduli/m2.txt", "moduli/m3.txt", "moduli/m4.txt"},
         moving("moduli", "moduli2"),
         "moduli/m2.txt",
         Outcome::FollowsWhereTheRenameIsKnown,
         "moduli2/m2.txt"},
        {"copies of one template at two depths in a folder renamed",
         {"sub/x.txt", "sub/b/x.txt", "sub/y.txt"},
         {"sub/x.txt", "sub/b/x.txt"},
         moving("sub", "sub2"),
         "sub/x.txt",
         Outcome::FollowsWhereTheRenameIsKnown,
         "sub2/x.txt"},
        {"a backup copy beside the move",
         {"docs/a.txt", "docs/b.txt"},
         {},
         both(copying("docs/a.txt", "a2.txt"), moving("docs/a.txt", "z/docs/a.txt")),
         "docs/a.txt",
         Outcome::KeptUnderOldName},
        {"two new copies",
         {"a.txt", "b.txt"},
         {},
         both(moving("a.txt", "b2/a.txt"), copying("b2/a.txt", "c.txt")),
         "a.txt",
         Outcome::KeptUnderOldName},
        {"an empty file renamed",
         {"vuoto.txt", "pieno.txt"},
         {},
         moving("vuoto.txt", "segnaposto.txt"),
         "vuoto.txt",
         Outcome::KeptUnderOldName},
        {"a file renamed to a name the other side made too",
         {"a.txt", "c.txt"},
         {},
         moving("a.txt", "b.txt"),
         "a.txt",
         Outcome::KeptUnderOldName},
        {"a file replaced by a folder holding a file",
         {"k15", "altro.txt"},
         {},
         both(removing("k15"), writing("k15/w.txt", "w di A")),
         "k15",
         Outcome::KeptAside},
        {"a file replaced by an empty folder",
         {"k16", "altro.txt"},
         {},
         both(removing("k16"), making("k16")),
         "k16",
         Outcome::KeptAside},
        {"a file deleted",
         {"a.txt", "b.txt"},
         {},
         removing("a.txt"),
         "a.txt",
         Outcome::ByThePriority},
    };
    struct Order {
        const char* what;
        bool renamerFirst;
    };
    int figuresKept = 0;
    int figuresLost = 0;
    int figuresKeptUnderOldName = 0;
    int figuresNamedOnB = 0;
    int pair = 0;
    for (const bool localWins : {false, true}) {
        for (const Order order : {Order{"A runs first", true}, Order{"B runs first", false}}) {
            SCOPED_TRACE(::testing::Message()
                         << order.what << (localWins ? ", the local side wins" : ", the web wins"));
            ASSERT_NO_FATAL_FAILURE(
                installPair(QStringLiteral("spostati%1").arg(++pair), localWins));
            runLogs_.clear();
            bLogs_.clear();
            const auto folderOf = [](int n) {
                return QStringLiteral("/caso %1").arg(n, 2, 10, QChar(u'0'));
            };
            const auto editOf = [](int n) { return contentOf(n, "modificato da B").append('!'); };
            for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
                const Case& c = cases[n];
                for (const QString& name : c.files) {
                    const QByteArray content =
                        contentOf(n, c.alike.contains(name) ? QStringLiteral("modulo") : name);
                    ASSERT_NO_FATAL_FAILURE(
                        writeFile(a_.folder + folderOf(n) + u'/' + name,
                                  name.startsWith("vuoto") ? QByteArray() : content, kLongAgo));
                }
            }
            ASSERT_NO_FATAL_FAILURE(runClean(a_));
            ASSERT_NO_FATAL_FAILURE(runClean(b_));
            ASSERT_EQ(atB(), atA());
            for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
                const Case& c = cases[n];
                ASSERT_NO_FATAL_FAILURE(c.byA(a_.folder + folderOf(n)));
                ASSERT_NO_FATAL_FAILURE(writing(c.edited, editOf(n), 60)(b_.folder + folderOf(n)));
                if (QString(c.what).contains("name the other side made")) {
                    ASSERT_NO_FATAL_FAILURE(
                        writing("b.txt", contentOf(n, "b di B"), 90)(b_.folder + folderOf(n)));
                }
            }
            const Installation& first = order.renamerFirst ? a_ : b_;
            const Installation& second = order.renamerFirst ? b_ : a_;
            for (const Installation* shop : {&first, &second, &first, &second}) {
                ASSERT_NO_FATAL_FAILURE(runClean(*shop));
            }
            for (int n = 0; n < static_cast<int>(std::size(cases)); ++n) {
                const Case& c = cases[n];
                SCOPED_TRACE(c.what);
                const QString folder = folderOf(n);
                const Files web = onWeb(folder);
                EXPECT_EQ(atA(folder), web) << "A and the web";
                EXPECT_EQ(atB(folder), web) << "B and the web";
                const QByteArray edit = editOf(n);
                const bool editKept = contentsOf(web).contains(edit);
                const QString name = folder.mid(1) + u'/' + c.edited;
                const bool namedDiscarded =
                    runLogs_.contains(kDiscarded + QStringLiteral("L): ") + name) ||
                    runLogs_.contains(kDiscarded + QStringLiteral("W): ") + name);
                if (c.outcome == Outcome::ByThePriority) {
                    // The side of the second run decides; an edit lost is named, on B too.
                    EXPECT_EQ(editKept, order.renamerFirst == localWins);
                    EXPECT_EQ(namedDiscarded, !editKept) << runLogs_.toStdString();
                    EXPECT_EQ(bLogs_.contains(kDiscarded + QStringLiteral("W): ") + name) ||
                                  bLogs_.contains(kDeletedHere + name),
                              !editKept)
                        << bLogs_.toStdString();
                    continue;
                }
                EXPECT_TRUE(editKept) << "B's edit is on no side";
                EXPECT_FALSE(namedDiscarded) << runLogs_.toStdString();
                figuresKept += editKept ? 1 : 0;
                figuresLost += editKept ? 0 : 1;
                const Outcome outcome = c.outcome != Outcome::FollowsWhereTheRenameIsKnown
                                            ? c.outcome
                                        : order.renamerFirst ? Outcome::FollowsTheRename
                                                             : Outcome::KeptUnderOldName;
                if (outcome == Outcome::FollowsTheRename) {
                    EXPECT_EQ(web.value(c.renamedTo), edit);
                    EXPECT_FALSE(web.contains(c.edited));
                } else if (outcome == Outcome::KeptUnderOldName) {
                    // Named on B, whose edit it is, whichever run kept it.
                    EXPECT_EQ(web.value(c.edited), edit);
                    EXPECT_TRUE(bLogs_.contains(kKept + name)) << bLogs_.toStdString();
                    figuresKeptUnderOldName += 1;
                    figuresNamedOnB += bLogs_.contains(kKept + name) ? 1 : 0;
                }
            }
        }
    }
    std::printf(
        "[figures] renames, moves and replacements against an edit: edit kept %d, lost %d\n",
        figuresKept, figuresLost);
    std::printf("[figures] edits kept under the old name: %d, named on B, whose edit it is: %d\n",
                figuresKeptUnderOldName, figuresNamedOnB);
}

// B's first run holds, new, byte for byte the files A sent: nothing differs, so nothing is a
// conflict. No edit is named or counted as discarded, at either priority, and every side ends
// with the files.
TEST_F(MovedEditRuns, FilesNewOnBothSidesWithTheSameBytesAreNoConflict) {
    int pair = 0;
    for (const bool localWins : {false, true}) {
        SCOPED_TRACE(localWins ? "the local side wins" : "the web wins");
        ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("uguali%1").arg(++pair), localWins));
        Files files;
        for (const QString& name : {QStringLiteral("uno.txt"), QStringLiteral("due.txt"),
                                    QStringLiteral("sotto/tre.txt"), QStringLiteral("quattro")}) {
            files.insert(name, contentOf(pair, name));
            ASSERT_NO_FATAL_FAILURE(
                writeFile(a_.folder + u'/' + name, files.value(name), kLongAgo));
            // Copied at another time: only the bytes are the same.
            ASSERT_NO_FATAL_FAILURE(
                writeFile(b_.folder + u'/' + name, files.value(name), kLongAgo.addSecs(600)));
        }
        ASSERT_NO_FATAL_FAILURE(runClean(a_));
        runLogs_.clear();
        ASSERT_NO_FATAL_FAILURE(runClean(b_));
        EXPECT_FALSE(runLogs_.contains(kDiscarded)) << runLogs_.toStdString();
        EXPECT_FALSE(runLogs_.contains(QStringLiteral("scartate"))) << runLogs_.toStdString();
        for (const Installation* shop : {&a_, &b_}) {
            ASSERT_NO_FATAL_FAILURE(runClean(*shop));
        }
        EXPECT_EQ(atA(), files);
        EXPECT_EQ(atB(), files);
        EXPECT_EQ(onWeb(), files);
    }
}

// B's database comes from the version that kept no bytes of the files it synchronised, and its
// first run after the upgrade already carries B's edit of sub/a.txt and deletion of sub/b.txt,
// while A renamed the folder and sent every file of it again. What B last synchronised of those
// two files is on no side any more: whether A's copies hold it cannot be told. B's edit is
// therefore thrown away at neither priority: it stays under its old name, or beside A's copy
// under a free name, named, and ends on every side; no edit of it is named as discarded. The
// file B left alone is known by its bytes, learnt from B's copy, and moves with the folder.
TEST_F(MovedEditRuns, AnUpgradedDatabaseWithEditsPendingLosesNoEditToARename) {
    struct Case {
        const char* what;
        QString renamed;
        bool localWins;
        QString editAt;    // where B's edit ends
        QString keptLine;  // the log line naming it
        bool deletionGivesWay;
    };
    const Case cases[] = {
        {"in letter case, the web wins", "Sub", false, "Sub/a (locale).txt", "Conflitto: Sub/a.txt",
         true},
        {"in letter case, the local side wins", "Sub", true, "Sub/a.txt", "Sub/a (WEB).txt", false},
        {"to another name, the web wins", "sub2", false, "sub/a.txt",
         "Modifica tenuta sotto il vecchio nome: sub/a.txt", true},
        {"to another name, the local side wins", "sub2", true, "sub/a.txt",
         "Modifica tenuta sotto il vecchio nome: sub/a.txt", true},
    };
    int pair = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(
            installPair(QStringLiteral("aggiornata%1").arg(++pair), c.localWins));
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            ASSERT_NO_FATAL_FAILURE(writeFile(
                a_.folder + "/sub/" + name, contentOf(pair, QString::fromLatin1(name)), kLongAgo));
        }
        ASSERT_NO_FATAL_FAILURE(runClean(a_));
        ASSERT_NO_FATAL_FAILURE(runClean(b_));
        // As the version before left B's rows: no column for the bytes, nor an index of the
        // rows without them.
        localeExec(b_, QStringLiteral("drop index if exists [web_Spostati_B_senza_hash]"));
        localeExec(b_, QStringLiteral("alter table web_Spostati_B drop column fhash"));
        ASSERT_TRUE(QDir().rename(a_.folder + "/sub", a_.folder + u'/' + c.renamed));
        // The copies A sends again are listed with a later time than those B took.
        QThread::msleep(1100);
        ASSERT_NO_FATAL_FAILURE(runClean(a_));
        const QByteArray edit = contentOf(pair, "modificato da B").append('!');
        ASSERT_NO_FATAL_FAILURE(writing("sub/a.txt", edit, 60)(b_.folder));
        ASSERT_TRUE(QFile::remove(b_.folder + "/sub/b.txt"));
        runLogs_.clear();
        for (const Installation* shop : {&b_, &a_, &b_, &a_}) {
            ASSERT_NO_FATAL_FAILURE(runClean(*shop));
        }
        const Files web = onWeb();
        EXPECT_EQ(atA(), web);
        EXPECT_EQ(atB(), web);
        EXPECT_EQ(web.value(c.editAt), edit) << "B's edit";
        EXPECT_TRUE(runLogs_.contains(c.keptLine)) << runLogs_.toStdString();
        EXPECT_FALSE(runLogs_.contains(QRegularExpression(kDiscarded + ".*a\\.txt")))
            << runLogs_.toStdString();
        EXPECT_EQ(web.value(c.renamed + "/c.txt"), contentOf(pair, "c.txt"));
        EXPECT_FALSE(web.contains("sub/c.txt"));
        // The deletion goes by the priority where the web's copy may be an edit; a file renamed
        // to another name is a new file there, which a deletion never follows.
        EXPECT_EQ(web.contains(c.renamed + "/b.txt"), c.deletionGivesWay);
    }
}

}  // namespace
