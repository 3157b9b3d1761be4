#pragma once

#include <QString>

// Times of day of the schedule are hh.mm numbers: the whole part is the hour (0-23), the
// first two decimals the minutes, so 9.05 is 09:05 and 9.5 is 09:50. Two such times
// compare correctly as plain numbers. Intervals are written the same way.

// The minutes of an hh.mm value, read from its decimals as hundredths (9.05 -> 5, 9.5 -> 50,
// 9 -> 0). Rounded to whole hundredths, so a single-precision 9.3 (9.30000019...) still
// reads as 30 minutes.
int minutesPart(double hhmm);
// The hour of an hh.mm value (its whole part, with its sign).
int hoursPart(double hhmm);
// hours + minutes / 100, rounded to two decimals.
double makeHhMm(int hours, int minutes);
// Minutes since midnight of an hh.mm time of day.
int minutesOfDay(double hhmm);
// The hh.mm value of a QTime.
double hhmmOf(int hour, int minute);

// The value as SQL and text want it: shortest decimal form, a point as separator, whatever
// the locale (9.3, 12.12, 0, 10.05).
QString hhmmText(double hhmm);
// The value as the operator reads and types a time: hours, a point and two digits of
// minutes (2.30, 9.05, 0.00), so that 02:30 never reads as "2.3".
QString hhmmClockText(double hhmm);

// Time plus interval. Sets passedMidnight when the sum reaches or passes midnight and never
// clears it (the caller resets it). Negative operands are made positive in the caller's
// variables and counted as negative hours. Examples: 9.5 + 0.15 = 10.05; 23.5 + 0.2 = 0.1
// with passedMidnight; 10.5 + 0.9 = 12.2.
double AddTimeInterval(double& time, double& interval, bool& passedMidnight);

// The current local time of day from the program's clock as "h.mm" (15.05, 9.05, 0.30), on
// a 24-hour clock whatever the locale shows. The flag changes nothing; callers pass 0 or 1.
QString GetCurrentTimeHHMM(int flag = 0);
// The same as a number.
double currentTimeHhMm();

// Checks a typed time of day. The text is trimmed in place first (callers have already
// replaced commas by points). Valid: a whole hour 0-23, or hours (at most two characters,
// at most 23) and minutes (at most two characters, at most 59) separated by a point.
bool IsValidTime(QString& text);
