#pragma once

#include <QString>
#include <array>

// The checks the task editor runs on its boxes when they are about to lose the focus. Each
// takes the box's text, may rewrite it, and answers whether the value is accepted (a
// refused value keeps the focus in the box).

// A start time: commas become points, then the time must be valid (see IsValidTime).
bool checkTimeBox(QString& text);

// The interval of an "every" task, hh.mm with a point: below 0.05 becomes "0.05", above 24
// becomes "24".
bool checkIntervalBox(QString& text);

// Every how many weeks: a number in the user's regional format, rounded to a whole number
// (a half to the even neighbour). Numbers outside -32768..32767 are refused.
bool checkWeeksBox(QString& text);

// The day of the month: a number in the user's regional format; above 31 becomes 31, then
// it is rounded to a whole number (a half to the even neighbour). The month boxes
// (January first) of months without that day are cleared: February from 30, April, June,
// September and November at 31.
bool checkDayBox(QString& text, std::array<bool, 12>& months);
