/*
 * Points TZ at a zone file when the session left it unset, then makes the C library take up the
 * new value.
 */
#include "platform/locale/time_zone.h"

#include <QByteArray>
#include <QFileInfo>
#include <cstdlib>
#include <ctime>

namespace platform::locale {

bool nameSystemTimeZone(const char* zoneFile) {
    // An empty TZ counts as set and is kept.
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QString::fromLocal8Bit(zoneFile))) {
        return false;
    }
    const QByteArray value = QByteArray(":") + zoneFile;
    setenv("TZ", value.constData(), 1);
    tzset();
    return true;
}

}  // namespace platform::locale
