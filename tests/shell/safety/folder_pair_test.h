#pragma once

#include <QMap>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/folder_kill_test.h"

// Two installations, A and B, each with a folder sync of its own local folder and the same web
// folder, on a site account of the fixture's own: two offices keeping one shared folder.
class FolderPairTest : public FolderKillTest {
  protected:
    FolderPairTest(const char* account, const QString& webFolder)
        : FolderKillTest(account), webFolder_(webFolder) {}

    // An installation of the folder sync `name` of its own folder, the local side winning a
    // conflict where `localWins`.
    Installation installOne(const QString& name, bool localWins) {
        return installFolderSync(name, name, [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(name, made.folder, QString(), localWins, err, webFolder_);
        });
    }

    // A and B anew (folder syncs `name`_A`n` and `name`_B`n`) on an empty web folder, the local
    // side winning a conflict on A where `localWinsA`, on B where `localWinsB`.
    void installPair(const QString& name, int n, bool localWinsA, bool localWinsB, Installation& a,
                     Installation& b) {
        QDir(webStore(webFolder_)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(webFolder_)));
        ASSERT_NO_FATAL_FAILURE(a = installOne(name + QStringLiteral("_A%1").arg(n), localWinsA));
        ASSERT_NO_FATAL_FAILURE(b = installOne(name + QStringLiteral("_B%1").arg(n), localWinsB));
    }

    // The same, both giving priority to the same side.
    void installPair(const QString& name, int n, bool localWins, Installation& a, Installation& b) {
        installPair(name, n, localWins, localWins, a, b);
    }

    // The user of `folder` saves `bytes` as `name`, a minute later than before.
    void save(const QString& folder, const QString& name, const QByteArray& bytes) {
        writeFile(folder + u'/' + name, bytes,
                  QDateTime::currentDateTime().addSecs(-30000 + ++saves_ * 60));
    }

    void runClean(const Installation& shop) {
        const RunEnd end = runJob(shop);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
    }

    // `first` held at `at` while `second` runs whole; then `first` goes on.
    void holdAcross(const Installation& first, const QString& at, const Installation& second) {
        const QString pause = scratchPath(QStringLiteral("held-pause"));
        const auto held = startHeldAt(first, at, pause, keepsErrors());
        ASSERT_TRUE(QFile::exists(pause));
        ASSERT_NO_FATAL_FAILURE(runWhole(second));
        QFile::remove(pause);
        endHeld(*held, first);
    }

    // `first` held at `firstAt` and `second` at `secondAt`, both at once; `first` goes on to
    // its end, then `second`.
    void holdBoth(const Installation& first, const QString& firstAt, const Installation& second,
                  const QString& secondAt) {
        const QString pauseFirst = scratchPath(QStringLiteral("held-pause-1"));
        const QString pauseSecond = scratchPath(QStringLiteral("held-pause-2"));
        const auto heldFirst = startHeldAt(first, firstAt, pauseFirst, keepsErrors());
        ASSERT_TRUE(QFile::exists(pauseFirst));
        const auto heldSecond = startHeldAt(second, secondAt, pauseSecond, keepsErrors());
        ASSERT_TRUE(QFile::exists(pauseSecond));
        QFile::remove(pauseFirst);
        endHeld(*heldFirst, first);
        QFile::remove(pauseSecond);
        endHeld(*heldSecond, second);
    }

    // How holdAcross and holdBoth run a job whole and end a held one: a fixture that reads the
    // jobs' standard error keeps it.
    virtual bool keepsErrors() const { return false; }
    virtual void runWhole(const Installation& shop) { runClean(shop); }
    virtual void endHeld(QProcess& run, const Installation& shop) {
        const RunEnd end = finish(run);
        EXPECT_FALSE(end.killed);
        EXPECT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
    }

    // Every file below `root` with its bytes.
    static QMap<QString, QByteArray> contents(const QString& root) {
        QMap<QString, QByteArray> files;
        for (const QString& name : filesBelow(root)) {
            files.insert(name, readFile(root + u'/' + name));
        }
        return files;
    }

  private:
    QString webFolder_;
    int saves_ = 0;
};
