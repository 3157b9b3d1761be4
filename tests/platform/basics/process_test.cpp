/*
 * Runs the process, clock and instance-registry helpers against the real system: /bin/sh and
 * /bin/sleep as child programs, /proc for process start times, and files in the scratch and
 * registry folders. The tests that swap a global (the sleep function, the current time,
 * XDG_RUNTIME_DIR) put something back before they end, because those settings outlive the single
 * test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/clock/clock.h"
#include "platform/instances/instances.h"
#include "platform/process/process.h"
#include "tests/support/scratch.h"

TEST(Process, PassesArgumentsVerbatimWithoutAShell) {
    const QString out = scratchPath("args.txt");
    // With sh -c the first argument after the script becomes $0, so the output path goes there and
    // the other three form "$@". printf repeats '%s|' for each of them, which makes a split at the
    // blank in "a b" or an expanded $(echo no) visible in the file.
    const auto result = platform::runHiddenAndWait(
        "/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$(echo no)", "'q'"});
    ASSERT_TRUE(result.started);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a b|$(echo no)|'q'|"));
}

TEST(Process, ReportsExitCodesTimeOutsAndMissingPrograms) {
    EXPECT_EQ(platform::runHiddenAndWait("/bin/sh", {"-c", "exit 3"}).exitCode, 3);

    // The program sleeps far longer than the 100 ms allowed, so it counts as started but not
    // finished.
    const auto slow =
        platform::runHiddenAndWait("/bin/sleep", {"5"}, std::chrono::milliseconds(100));
    EXPECT_TRUE(slow.started);
    EXPECT_FALSE(slow.finished);

    const auto missing = platform::runHiddenAndWait("/no/such/program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.errorText.isEmpty());
    EXPECT_FALSE(platform::startDetached("/no/such/program", {}));
}

TEST(Process, SplitsACommandLineOnBlanksAndQuotes) {
    EXPECT_EQ(platform::splitCommandLine(R"("/opt/my tools/run" -x "a b" c)"),
              QStringList({"/opt/my tools/run", "-x", "a b", "c"}));
}

TEST(Clock, WaitsAndNowCanBeReplacedForTests) {
    std::chrono::milliseconds asked{0};
    // The fake keeps a reference to a local variable, so it has to be taken out again before the
    // test returns.
    platform::clock::setSleepForTesting([&](std::chrono::milliseconds d) { asked = d; });
    platform::clock::sleep(std::chrono::seconds(5));
    EXPECT_EQ(asked, std::chrono::milliseconds(5000));
    platform::clock::setSleepForTesting({});

    const QDateTime fixed(QDate(2024, 5, 14), QTime(10, 0));
    platform::clock::setNowForTesting(fixed);
    EXPECT_EQ(platform::clock::now(), fixed);
    platform::clock::setNowForTesting(std::nullopt);
    EXPECT_NE(platform::clock::now(), fixed);
}

TEST(Instances, SeesLiveOthersAndClearsStaleEntries) {
    platform::instances::Entry self("Corvane - me");
    EXPECT_TRUE(platform::instances::otherInstances().isEmpty());  // never itself

    QProcess other;
    other.start("/bin/sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted());
    const QString folder = platform::instances::registryFolder();
    auto write = [&](qint64 pid, const QString& start, const QString& caption) {
        QFile file(folder + "/" + QString::number(pid));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((start + "\n" + caption).toUtf8());
    };
    QFile stat(QString("/proc/%1/stat").arg(other.processId()));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    // The program name in /proc stat stands in parentheses and may hold blanks, so fields are
    // counted from the last ')'. Skipping ") " makes the state (field 3) index 0, and index 19 is
    // then field 22, the start time.
    const QString start = QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2).split(' ')[19]);
    write(other.processId(), start, "Corvane\tsync\tOrders");
    write(other.processId() + 100000, start, "gone");  // no such process
    write(::getppid(), "1", "reused pid");             // alive, other start time

    const auto others = platform::instances::otherInstances();
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].caption, "Corvane\tsync\tOrders");
    EXPECT_FALSE(QFile::exists(folder + "/" + QString::number(::getppid())));
    other.kill();
    // A killed child keeps its /proc entry until its parent has waited for it; only then does the
    // registry entry written above stop matching a process.
    other.waitForFinished();
    EXPECT_TRUE(platform::instances::otherInstances().isEmpty());
}

TEST(Instances, ASessionWithoutARuntimeFolderGetsTheOneTheRegistryFallsBackTo) {
    const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallbackRegistry = platform::instances::registryFolder();
    platform::instances::provideRuntimeFolder();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    EXPECT_EQ(QFileInfo(runtime).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                   QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    // Every program of the session finds the same registry, whichever way it looks.
    EXPECT_EQ(platform::instances::registryFolder(), fallbackRegistry);

    // A session that has a runtime folder keeps it.
    qputenv("XDG_RUNTIME_DIR", session);
    platform::instances::provideRuntimeFolder();
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), session);
}
