#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <functional>
#include <memory>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/run_slots.h"
#include "platform/ado/connection.h"
#include "platform/instances/instances.h"
#include "tests/support/scratch.h"

namespace {

// A new configuration at `path` with its slot table, closed again.
void makeSlotTable(const QString& path) {
    QFile::remove(path);
    ASSERT_TRUE(SaveResourceToFile(path));
    gcnnLocale = std::make_unique<platform::ado::Connection>();
    ASSERT_TRUE(gcnnLocale->Open(LocalConnectionString(path)));
    ASSERT_TRUE(CreateTable_ForOptions());
    gcnnLocale.reset();
}

// In a new process: a slot of the configuration at `path`, published in the instance
// registry as a run does (in `entry`); -2 when the configuration does not open.
int takeSlot(const QString& path, std::unique_ptr<platform::instances::Entry>& entry) {
    gcnnLocale = std::make_unique<platform::ado::Connection>();
    if (!gcnnLocale->Open(LocalConnectionString(path))) {
        return -2;
    }
    return GiveMeANumber([&](int taken) {
        entry = std::make_unique<platform::instances::Entry>(
            gstrInstanceKey + QString::number(taken) + QStringLiteral("\ts\tOrders"));
        return true;
    });
}

// Six runs started at the same moment, each a process of its own with its own connection,
// each registered as a live instance and kept alive until every one has its answer.
TEST(RunSlots, ConcurrentStartsNeverShareASlotAndTheSixthGetsNone) {
    const QString path = scratchPath(QStringLiteral("taken-locale.mdb"));
    ASSERT_NO_FATAL_FAILURE(makeSlotTable(path));
    const QString release = scratchPath(QStringLiteral("release"));
    QFile::remove(release);
    gstrInstanceKey = QStringLiteral("http://shop.example/");

    constexpr int kRuns = 6;
    int pipes[kRuns][2];
    pid_t children[kRuns];
    for (int i = 0; i < kRuns; ++i) {
        ASSERT_EQ(pipe(pipes[i]), 0);
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            close(pipes[i][0]);
            std::unique_ptr<platform::instances::Entry> entry;
            const int slot = takeSlot(path, entry);
            (void)!write(pipes[i][1], &slot, sizeof slot);
            close(pipes[i][1]);
            for (int wait = 0; wait < 600 && !QFileInfo::exists(release); ++wait) {
                usleep(50000);
            }
            _exit(0);
        }
        close(pipes[i][1]);
    }
    QList<int> taken;
    for (int i = 0; i < kRuns; ++i) {
        int slot = -3;
        EXPECT_EQ(read(pipes[i][0], &slot, sizeof slot), static_cast<ssize_t>(sizeof slot));
        close(pipes[i][0]);
        taken << slot;
    }
    QFile marker(release);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    for (const pid_t child : children) {
        waitpid(child, nullptr, 0);
    }

    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (QList<int>{-1, 1, 2, 3, 4, 5}));

    // Once those runs are gone, a new run purges their rows and takes slot 1.
    gcnnLocale = std::make_unique<platform::ado::Connection>();
    ASSERT_TRUE(gcnnLocale->Open(LocalConnectionString(path)));
    EXPECT_EQ(GiveMeANumber(), 1);
    EXPECT_TRUE(FreeRunSlot(1));
    QSqlQuery count(gcnnLocale->Database());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT count(*) FROM PRG_CommandID")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
    gcnnLocale.reset();
}

// The slots whose rows the configuration at `path` holds, read on a connection of its own.
QList<int> slotRows(const QString& path) {
    platform::ado::Connection connection;
    QList<int> held;
    if (connection.Open(LocalConnectionString(path))) {
        QSqlQuery query(connection.Database());
        if (query.exec(QStringLiteral("SELECT CommId FROM PRG_CommandID ORDER BY CommId"))) {
            while (query.next()) {
                held << query.value(0).toInt();
            }
        }
    }
    return held;
}

// The run slots other live processes name in the instance registry.
QList<int> registeredSlots() {
    QStringList captions;
    for (const platform::instances::Instance& instance : platform::instances::otherInstances()) {
        captions.append(instance.caption);
    }
    return FindInstanceWindows(gstrInstanceKey, captions).numbers;
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int wait = 0; wait < 600; ++wait) {
        if (condition()) {
            return true;
        }
        usleep(50000);
    }
    return condition();
}

// A run gives its slot back at the end of its job and then still works a while (its log,
// its report): from the moment its row is gone, the instance registry no longer names the
// slot for it, or the next run to take the slot would share it with a live process.
TEST(RunSlots, ARunGivesBackItsSlotAndItsRegistryEntryTogether) {
    const QString path = scratchPath(QStringLiteral("given-back-locale.mdb"));
    ASSERT_NO_FATAL_FAILURE(makeSlotTable(path));
    const QString release = scratchPath(QStringLiteral("give-back"));
    const QString end = scratchPath(QStringLiteral("end-of-run"));
    QFile::remove(release);
    QFile::remove(end);
    gstrInstanceKey = QStringLiteral("http://shop.example/");

    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        close(answer[0]);
        std::unique_ptr<platform::instances::Entry> entry;
        const int slot = takeSlot(path, entry);
        (void)!write(answer[1], &slot, sizeof slot);
        close(answer[1]);
        waitUntil([&] { return QFileInfo::exists(release); });
        FreeRunSlot(slot, [&] { entry.reset(); });
        waitUntil([&] { return QFileInfo::exists(end); });
        _exit(0);
    }
    close(answer[1]);
    int slot = -3;
    EXPECT_EQ(read(answer[0], &slot, sizeof slot), static_cast<ssize_t>(sizeof slot));
    close(answer[0]);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(slotRows(path), QList<int>{1});
    EXPECT_EQ(registeredSlots(), QList<int>{1});

    QFile marker(release);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(waitUntil([&] { return slotRows(path).isEmpty(); }));
    EXPECT_EQ(registeredSlots(), QList<int>{}) << "the run still works at its end";

    QFile ending(end);
    ASSERT_TRUE(ending.open(QIODevice::WriteOnly));
    ending.close();
    waitpid(run, nullptr, 0);
}

}  // namespace
