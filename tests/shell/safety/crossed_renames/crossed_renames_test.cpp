#include <QDateTime>
#include <functional>
#include <iostream>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

namespace {

const QString kWebFolder = QStringLiteral("incrociate");
const QString kHeldAt = QStringLiteral("Iniziare il nocciolo di sincronizzazione");

// Two installations, A and B, each with a folder sync of its own local folder and the same web
// folder, both giving priority to the same side.
class CrossedRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_crossed")));
    }

    Installation installOne(const QString& name, bool localWins) {
        return installFolderSync(name, name, [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(name, made.folder, QString(), localWins, err, kWebFolder);
        });
    }

    // A and B anew (folder syncs `name`_A`n` and `name`_B`n`) on an empty web folder.
    void installPair(const QString& name, int n, bool localWins, Installation& a, Installation& b) {
        QDir(webStore(kWebFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(kWebFolder)));
        ASSERT_NO_FATAL_FAILURE(a = installOne(name + QStringLiteral("_A%1").arg(n), localWins));
        ASSERT_NO_FATAL_FAILURE(b = installOne(name + QStringLiteral("_B%1").arg(n), localWins));
    }

    void runClean(const Installation& shop) {
        const RunEnd end = runJob(shop);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
    }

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

    // Every file below `root` with its bytes.
    static QMap<QString, QByteArray> contents(const QString& root) {
        QMap<QString, QByteArray> files;
        for (const QString& name : filesBelow(root)) {
            files.insert(name, readFile(root + u'/' + name));
        }
        return files;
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
    constexpr int kFiles = 60;
    constexpr int kEdited = 20;
    const auto fileName = [](int i) {
        return QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    };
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
            ++n;
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Incrocio"), n, localWins, a, b));
            QMap<QString, QByteArray> expected;
            for (int i = 0; i < kFiles; ++i) {
                const QByteArray first = "first " + fileName(i).toUtf8();
                save(a.folder, "progetti/" + fileName(i), first);
                expected.insert("progetti 2025/" + fileName(i), first);
            }
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_TRUE(
                QDir(a.folder).rename(QStringLiteral("progetti"), QStringLiteral("progetti 2025")));
            for (int k = 0; k < kEdited; ++k) {
                const QString file = fileName(k * (kFiles / kEdited));
                const QByteArray edit = "B edit of " + file.toUtf8();
                save(b.folder, "progetti/" + file, edit);
                expected.insert("progetti 2025/" + file, edit);
            }
            ASSERT_NO_FATAL_FAILURE(crossing.runs(a, b));
            for (const Installation* shop : {&b, &a, &b, &a}) {
                ASSERT_NO_FATAL_FAILURE(runClean(*shop));
            }
            int underNewName = 0;
            const auto onWeb = contents(webStore(kWebFolder));
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                underNewName +=
                    it.value().startsWith("B edit") && onWeb.value(it.key()) == it.value() ? 1 : 0;
            }
            std::cout << "[figures] " << crossing.what << ", " << (localWins ? "local" : "web")
                      << " priority: " << underNewName << " of " << kEdited
                      << " edits under the new name\n";
            EXPECT_EQ(differences(onWeb, expected), QStringList()) << "the web";
            EXPECT_EQ(differences(contents(a.folder), expected), QStringList()) << "A";
            EXPECT_EQ(differences(contents(b.folder), expected), QStringList()) << "B";
            for (const QString& root : {webStore(kWebFolder), a.folder, b.folder}) {
                EXPECT_FALSE(QFileInfo::exists(root + "/progetti")) << root.toStdString();
            }
        }
    }
}

}  // namespace
