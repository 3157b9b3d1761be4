#pragma once

#include <QString>

namespace platform::locale {

// The system's time-zone file, which the C library reads when TZ names no zone.
inline constexpr char kSystemZoneFile[] = "/etc/localtime";

// When the environment names no time zone (TZ unset), names the system's own file in it
// (":/etc/localtime"): the same zone, the same local times, but the C library then reads the
// file once instead of looking at it again at every conversion of a date to local time,
// which Qt asks for at every date a query reads. A TZ the session sets, and a system without
// the file (whose local time is UTC), are left as they are. True when it set TZ.
bool nameSystemTimeZone(const char* zoneFile = kSystemZoneFile);

}  // namespace platform::locale
