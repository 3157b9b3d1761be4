#include "corvane/shared/regional_format.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// The first character of `format` after a run of the pattern letter `letter` that is not
// itself a pattern letter: the separator the region writes after that field.
QString separatorAfter(const QString& format, QChar letter, const QString& fallback) {
    const int at = format.indexOf(letter);
    if (at < 0) {
        return fallback;
    }
    int i = at;
    while (i < format.size() && format.at(i) == letter) {
        ++i;
    }
    if (i < format.size() && !format.at(i).isLetter() && !format.at(i).isSpace() &&
        format.at(i) != '\'') {
        return QString(format.at(i));
    }
    return fallback;
}

}  // namespace

QString RegionalLogStamp(const QDateTime& moment) {
    // The program's own locale (QLocale's default), never the session's: Qt reads the
    // session's once, possibly before the program has set its own.
    const QLocale locale;
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    const QString dateSep = separatorAfter(dateFormat, 'd', QStringLiteral("/"));
    QString timeSep = separatorAfter(timeFormat, 'H', QString());
    if (timeSep.isEmpty()) {
        timeSep = separatorAfter(timeFormat, 'h', QStringLiteral(":"));
    }
    const QDate date = moment.date();
    const QTime time = moment.time();
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar('0')); };
    return two(date.day()) + dateSep + two(date.month()) + dateSep + two(date.year() % 100) + ' ' +
           two(time.hour()) + timeSep + two(time.minute()) + timeSep + two(time.second());
}

QString RegionalTimeText(const QTime& time) {
    const QLocale locale;
    // The long format ends with the time zone; the file name wants the clock time only.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return locale.toString(time, format.trimmed());
}
