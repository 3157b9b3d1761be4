#pragma once

#include <QDateTime>
#include <QString>

// Date and time texts in the program's regional settings (its own locale, QLocale's
// default), for the log stamp and the log file names.

// "dd/mm/yy HH:mm:ss" with the regional date and time separators in place of "/" and ":".
QString RegionalLogStamp(const QDateTime& moment);

// The time in the regional time format (hours, minutes, seconds and, where the region
// uses one, the AM/PM marker; no time zone).
QString RegionalTimeText(const QTime& time);
