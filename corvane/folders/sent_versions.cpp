#include "corvane/folders/sent_versions.h"

#include <QDateTime>
#include <QTimeZone>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/shared/log.h"
#include "corvane/shared/regional_format.h"
#include "platform/clock/clock.h"

namespace corvane::folders {

qint64 SentVersionTime() {
    return LocalSecondsNow();
}

void NameSentVersionReplaced(const QString& webTable, const QString& dirTable, const QString& fname,
                             const QString& localName) {
    const auto rows = selectLocal(
        QStringLiteral("select w.fsent, d.last_modif from ") + webTable +
            QStringLiteral(" w join ") + dirTable +
            QStringLiteral(" d on d.fname = ? and d.dtype = 0 and d.status = 'S' where w.fname = "
                           "? and w.dtype = 0 and w.fsent is not null"),
        {localName, fname});
    if (rows.isEmpty()) {
        return;
    }
    // Both are local seconds: the clock time here, read as is.
    const auto stamp = [](const QVariant& seconds) {
        return RegionalLogStamp(
            QDateTime::fromSecsSinceEpoch(seconds.toLongLong(), QTimeZone::utc()));
    };
    WriteLog(
        SentVersionReplacedLine().arg(fname, stamp(rows.first().at(1)), stamp(rows.first().at(0))));
}

}  // namespace corvane::folders
