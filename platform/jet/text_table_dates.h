#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date patterns of the text files: "yyyy" four-digit year, "mm" two-digit month (minutes
// when it follows "hh"), "dd" day, "hh" hours 00-23, "nn" minutes, "ss" seconds; every
// other character stands for itself.
namespace platform::jet {

QString formatDatePattern(const QDateTime& value, const QString& pattern);

// Reads text written by the pattern. Single digits are accepted where the pattern has two.
// Falls back on the ISO forms "yyyy-mm-dd[ hh:nn[:ss]]" (also with "T"), as text
// from another writer may carry them; nullopt when neither fits.
std::optional<QDateTime> parseDatePattern(const QString& text, const QString& pattern);

// True when the pattern writes the time of day (holds "hh").
bool patternHasTime(const QString& pattern);

// The form dates are stored in: "yyyy-MM-dd HH:mm:ss".
QString storedDateText(const QDateTime& value);

// The parts of a date and time written exactly in the stored form "yyyy-MM-dd HH:mm:ss",
// with a year from 1000 on, when they make a real date and time; nullopt for any other
// text, which takes parseDatePattern. The values the program stores itself take this short
// way on their way through the text files.
struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
std::optional<DateParts> storedDateParts(QStringView text);
std::optional<DateParts> storedDateParts(QByteArrayView text);

// A stored value (QDateTime, QDate, QTime or text in the stored or ISO form) as a date and
// time; a time alone falls on 30 December 1899, a date alone at midnight.
std::optional<QDateTime> dateTimeFromValue(const QVariant& value);

}  // namespace platform::jet
