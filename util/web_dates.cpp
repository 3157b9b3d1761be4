/*
 * Turns a database value into a date and time without applying a time zone; text is split into a
 * ten-character day and an optional time, which defaults to midnight.
 */
#include "util/web_dates.h"

namespace util {

std::optional<QDateTime> WebDateTime(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    QDate date;
    QTime time(0, 0);
    // A typed value is already the wall clock the driver read.
    if (value.typeId() == QMetaType::QDate) {
        date = value.toDate();
    } else if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime moment = value.toDateTime();
        date = moment.date();
        time = moment.time();
    } else {
        const QString text = value.toString().trimmed();
        date = QDate::fromString(text.left(10), Qt::ISODate);
        if (text.size() > 10) {
            const QChar separator = text.at(10);
            time = separator == u' ' || separator == u'T'
                       ? QTime::fromString(text.mid(11).trimmed(), Qt::ISODate)
                       : QTime();
        }
    }
    // A bad part rejects the whole value: "2024-05-07x10:00" has a wrong separator and so an
    // invalid time, and "0000-00-00" is no date.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace util
