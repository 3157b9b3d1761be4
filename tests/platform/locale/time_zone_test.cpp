/*
 * Checks that the system zone is named in TZ only when TZ is unset and the zone file exists, and
 * that naming it shifts no local time. TZ belongs to the whole process, so a guard object keeps
 * the value found at the start and restores it when the test ends, by whatever path.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/locale/time_zone.h"

namespace {

using platform::locale::kSystemZoneFile;
using platform::locale::nameSystemTimeZone;

// Puts TZ back as the test found it.
class SavedTimeZone {
  public:
    SavedTimeZone() {
        // The value is copied because getenv's pointer may not outlive a later setenv; an unset TZ
        // leaves the optional empty.
        if (const char* value = std::getenv("TZ")) {
            saved_ = value;
        }
    }
    ~SavedTimeZone() { set(saved_); }
    SavedTimeZone(const SavedTimeZone&) = delete;
    SavedTimeZone& operator=(const SavedTimeZone&) = delete;
    static void set(const std::optional<QByteArray>& value) {
        if (value) {
            setenv("TZ", value->constData(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library rereads TZ here; localtime_r alone need not notice the change.
        tzset();
    }

  private:
    std::optional<QByteArray> saved_;
};

// The local time of each instant, as the C library and as Qt give it.
std::vector<QString> localTimes() {
    // Seconds since 1970 in UTC: 1616893200 is 2021-03-28 01:00 and 1635642000 is 2021-10-31
    // 01:00, the moments when clocks change in the European Union.
    const std::time_t instants[] = {0, 951782400, 1616893200, 1635642000, 1719792000, 4102444800};
    std::vector<QString> times;
    for (const std::time_t instant : instants) {
        std::tm parts{};
        localtime_r(&instant, &parts);
        char text[64] = {};
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z %Z", &parts);
        times.push_back(QString::fromLatin1(text));
        times.push_back(QDateTime::fromSecsSinceEpoch(instant).toString(Qt::ISODate));
    }
    return times;
}

TEST(SystemTimeZone, NamedOnlyWhenUnsetAndTheSameLocalTimes) {
    const SavedTimeZone saved;
    if (QFileInfo::exists(QString::fromLatin1(kSystemZoneFile))) {
        SavedTimeZone::set(std::nullopt);
        const std::vector<QString> before = localTimes();
        const QByteArray zoneBefore = QTimeZone::systemTimeZoneId();
        EXPECT_TRUE(nameSystemTimeZone());
        EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
        EXPECT_EQ(localTimes(), before);
        EXPECT_EQ(QTimeZone::systemTimeZoneId(), zoneBefore);
    }
    struct Case {
        std::optional<QByteArray> tz;
        const char* zoneFile;
    };
    // Each case lacks one condition: TZ is already set in the first two, and the zone file is
    // absent in the third.
    const Case untouched[] = {
        {QByteArray("Europe/Rome"), kSystemZoneFile},
        {QByteArray(""), kSystemZoneFile},
        {std::nullopt, "/nonexistent/localtime"},
    };
    for (const Case& c : untouched) {
        SCOPED_TRACE(c.tz.value_or("(unset)").constData());
        SavedTimeZone::set(c.tz);
        EXPECT_FALSE(nameSystemTimeZone(c.zoneFile));
        const char* now = std::getenv("TZ");
        EXPECT_EQ(now == nullptr, !c.tz.has_value());
        if (c.tz) {
            EXPECT_EQ(QByteArray(now), *c.tz);
        }
    }
}

}  // namespace
