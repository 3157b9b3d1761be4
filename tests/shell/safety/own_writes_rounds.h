#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/folder_kill_test.h"

// Two installations, A and B, of one web folder. A's run is stopped after it wrote into its own
// folder, or onto the web, what B had changed; B changes the same file again before A runs
// again. What the stopped run wrote is the other side's, not an edit of A's user: B's second
// edit reaches every side, and no line says an edit of it was discarded. Where B changed nothing
// before A's run, what the stopped run wrote on the web is A's change half made, which B's edit
// after it must survive as it survives the whole change. Each shape is a CTest test of its own,
// so that their rounds run side by side.

// What A does to the file B edits, in a folder of the round's own.
struct OwnWritesShape {
    const char* what;
    bool localWins;
    // The files A makes before the round, below the round's folder.
    QStringList files;
    // A's change, below the round's folder.
    std::function<void(const QString& root)> byA;
    QString edited;     // the file B edits twice, below the round's folder
    QStringList after;  // files every side holds at the end, B's edit aside
    // B's first change, below the round's folder, writing `edit` where it edits; none: B
    // writes `edit` into `edited`.
    std::function<void(const QString& root, const QByteArray& edit)> byB = nullptr;
};

inline void renameCartella(const QString& root) {
    ASSERT_TRUE(QDir().rename(root + "/cartella", root + "/rinominata"));
}

inline void replaceKByFolder(const QString& root) {
    ASSERT_TRUE(QFile::remove(root + "/k"));
    ASSERT_NO_FATAL_FAILURE(
        writeFile(root + "/k/w.txt", "w di A", QDateTime::currentDateTime().addSecs(-3600)));
}

class StoppedOwnWritesTest : public FolderKillTest {
  protected:
    using FolderKillTest::FolderKillTest;

    // A makes its change while B edits a file of it (or changes what the shape says) and runs;
    // A's run is stopped at each of its moments in turn; B edits the file again; then B, A, B,
    // A, B run. B's second edit ends on every side, the three sides end alike, and no edit of
    // the file is named as discarded.
    void stopAtEachMomentOf(const OwnWritesShape& shape) {
        const QString discarded =
            QStringLiteral("Modifica scartata dalla regola dei conflitti (vince il lato ");
        SCOPED_TRACE(shape.what);
        const QString folder = QStringLiteral("proprie");
        Installation a;
        Installation b;
        const auto install = [&](const QString& name, const QString& sync) {
            Installation shop = installFolderSync(name, sync, [&](const Installation& made) {
                Cartelli cartelli;
                QString err;
                cartelli.Crea(sync, made.folder, QString(), shape.localWins, err, folder);
            });
            setAddress(shop, address_ + QStringLiteral("/v5"));
            return shop;
        };
        QDir(webStore(folder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(folder)));
        ASSERT_NO_FATAL_FAILURE(
            a = install(folder + QStringLiteral("-a"), QStringLiteral("Proprie_A")));
        ASSERT_NO_FATAL_FAILURE(
            b = install(folder + QStringLiteral("-b"), QStringLiteral("Proprie_B")));

        const QDateTime modified = QDateTime::currentDateTime().addSecs(-86400);
        int round = 0;
        QString root;  // the round's folder, relative
        QByteArray secondEdit;
        bool editedAgain = false;
        // Bytes of the round alone, of one length through the rounds.
        const auto contentOf = [&](const QString& what) {
            return (what.toUtf8() + " giro " + QByteArray::number(round)).leftJustified(48, '.');
        };
        const auto changeBothSides = [&] {
            ++round;
            editedAgain = false;
            for (const Installation* shop : {&a, &b}) {
                QDir(shop->home + QStringLiteral("/CurrentLogs")).removeRecursively();
            }
            root = QStringLiteral("giro %1").arg(round, 3, 10, QChar(u'0'));
            for (const QString& name : shape.files) {
                ASSERT_NO_FATAL_FAILURE(
                    writeFile(a.folder + u'/' + root + u'/' + name, contentOf(name), modified));
            }
            ASSERT_NO_FATAL_FAILURE(runUnstopped(a));
            ASSERT_NO_FATAL_FAILURE(runUnstopped(b));
            ASSERT_NO_FATAL_FAILURE(shape.byA(a.folder + u'/' + root));
            const QByteArray firstEdit = contentOf(QStringLiteral("prima modifica di B"));
            if (shape.byB) {
                ASSERT_NO_FATAL_FAILURE(shape.byB(b.folder + u'/' + root, firstEdit));
            } else {
                ASSERT_NO_FATAL_FAILURE(writeFile(b.folder + u'/' + root + u'/' + shape.edited,
                                                  firstEdit, modified.addSecs(60)));
            }
            ASSERT_NO_FATAL_FAILURE(runUnstopped(b));
        };
        const auto editAgain = [&] {
            editedAgain = true;
            waitForTheSiteToSettle();
            secondEdit = contentOf(QStringLiteral("seconda modifica di B"));
            ASSERT_NO_FATAL_FAILURE(writeFile(b.folder + u'/' + root + u'/' + shape.edited,
                                              secondEdit, modified.addSecs(120)));
        };
        QStringList lost;   // the moments whose stop lost B's second edit
        QStringList named;  // and those whose stop had an edit of it named as discarded
        const auto expectSettled = [&] {
            // The first round's run is stopped nowhere; each later one at the moment before.
            const QString moment = QString::number(round - 1);
            SCOPED_TRACE("stopped at moment " + moment.toStdString());
            if (!editedAgain) {  // the round of no stop
                ASSERT_NO_FATAL_FAILURE(editAgain());
            }
            for (const Installation* shop : {&b, &a, &b, &a, &b}) {
                ASSERT_NO_FATAL_FAILURE(runUnstopped(*shop));
            }
            const QString web = webStore(folder) + u'/' + root;
            const QStringList files = filesBelow(web);
            EXPECT_EQ(filesBelow(a.folder + u'/' + root), files) << "A's folder";
            EXPECT_EQ(filesBelow(b.folder + u'/' + root), files) << "B's folder";
            bool editKept = false;
            for (const QString& name : files) {
                const QByteArray content = readFile(web + u'/' + name);
                editKept = editKept || content == secondEdit;
                EXPECT_EQ(readFile(a.folder + u'/' + root + u'/' + name), content)
                    << name.toStdString();
                EXPECT_EQ(readFile(b.folder + u'/' + root + u'/' + name), content)
                    << name.toStdString();
            }
            EXPECT_TRUE(editKept) << "B's second edit is on no side: "
                                  << files.join(u' ').toStdString();
            if (!editKept) {
                lost << moment;
            }
            for (const QString& name : shape.after) {
                EXPECT_EQ(readFile(web + u'/' + name),
                          contentOf(QString(name).replace("rinominata", "cartella")))
                    << name.toStdString();
            }
            const QString all = logs(a) + logs(b);
            const bool discardNamed =
                all.contains(discarded + u'L' + QStringLiteral("): ") + root + u'/' +
                             shape.edited) ||
                all.contains(discarded + u'W' + QStringLiteral("): ") + root + u'/' + shape.edited);
            EXPECT_FALSE(discardNamed) << all.toStdString();
            if (discardNamed) {
                named << moment;
            }
        };
        StoppedRounds rounds;
        int moments = 0;
        ASSERT_NO_FATAL_FAILURE(
            stopAtEachMoment(a, changeBothSides, editAgain, expectSettled, rounds, moments));
        std::printf(
            "[figures] %s, B editing again after A's stopped run: %d runs of A killed, %d ended "
            "first, %d moments counted; B's edit lost at moments [%s], an edit of it named as "
            "discarded at [%s]\n",
            shape.what, rounds.killed, rounds.endedFirst, moments, qPrintable(lost.join(u' ')),
            qPrintable(named.join(u' ')));
    }
};
