#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <ctime>

#include "corvane/folders/folder_names.h"
#include "tests/support/scratch.h"

namespace {

using corvane::folders::LocalSeconds;
using corvane::folders::ModifiedLocalSeconds;

// The walk's quick reading of a file's time gives what the file's local date and time say,
// in winter and summer and on either side of both daylight-saving changes.
TEST(LocalTimes, AFileTimeReadsAsItsLocalWallClockOnEitherSideOfTheClockChanges) {
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Rome");
    tzset();
    const QString path = scratchPath(QStringLiteral("orario.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // UTC instant => the wall clock in Rome at that instant.
    const struct {
        const char* utc;
        const char* rome;
    } cases[] = {
        {"2019-01-15T12:00:00", "2019-01-15T13:00:00"},
        {"2019-07-15T12:00:00", "2019-07-15T14:00:00"},
        {"2019-03-31T00:59:59", "2019-03-31T01:59:59"},
        {"2019-03-31T01:00:00", "2019-03-31T03:00:00"},
        {"2019-10-27T00:59:59", "2019-10-27T02:59:59"},
        {"2019-10-27T01:00:00", "2019-10-27T02:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utc);
        const QDateTime instant = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(instant.date(), instant.time(), QTimeZone::utc()),
                                     QFileDevice::FileModificationTime));
        file.close();
        const QDateTime wall = QDateTime::fromString(QString::fromLatin1(c.rome), Qt::ISODate);
        const qint64 expected =
            QDateTime(wall.date(), wall.time(), QTimeZone::utc()).toSecsSinceEpoch();
        EXPECT_EQ(ModifiedLocalSeconds(QFileInfo(path)), expected);
        EXPECT_EQ(LocalSeconds(QFileInfo(path).lastModified()), expected);
    }
    if (previousZone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previousZone);
    }
    tzset();
}

}  // namespace
