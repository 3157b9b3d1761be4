#pragma once

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace util {

// A date of the web's order tables, read as it stands: the web keeps them without a time zone
// ("yyyy-mm-dd hh:nn:ss", or the day alone), so a wall-clock time that the machine's own
// clock change skips (02:30 on the last Sunday of March in Rome, midnight of a September
// Sunday in Santiago) is still a date. The result carries no zone (UTC, so it never falls
// into a gap); nothing when the value is Null or no date.
std::optional<QDateTime> WebDateTime(const QVariant& value);

}  // namespace util
