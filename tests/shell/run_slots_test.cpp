#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <memory>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/run_slots.h"
#include "platform/ado/connection.h"
#include "platform/instances/instances.h"
#include "tests/support/scratch.h"

namespace {

// Six runs started at the same moment, each a process of its own with its own connection,
// each registered as a live instance and kept alive until every one has its answer.
TEST(RunSlots, ConcurrentStartsNeverShareASlotAndTheSixthGetsNone) {
    const QString path = scratchPath(QStringLiteral("taken-locale.mdb"));
    QFile::remove(path);
    ASSERT_TRUE(SaveResourceToFile(path));
    {
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(gcnnLocale->Open(LocalConnectionString(path)));
        ASSERT_TRUE(CreateTable_ForOptions());
        gcnnLocale.reset();
    }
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
            gcnnLocale = std::make_unique<platform::ado::Connection>();
            int slot = -2;
            if (gcnnLocale->Open(LocalConnectionString(path))) {
                slot = GiveMeANumber([&](int taken) {
                    entry = std::make_unique<platform::instances::Entry>(
                        gstrInstanceKey + QString::number(taken) + QStringLiteral("\ts\tOrders"));
                    return true;
                });
            }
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

}  // namespace
