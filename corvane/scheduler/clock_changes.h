#pragma once

#include <QDate>
#include <QTimeZone>
#include <vector>

// The days a time zone moves its clock, as the schedule's wall-clock times meet them.

// A day whose clock jumps forward: the times of day [from, to) (minutes since midnight) do
// not occur on `date`. The scheduler runs what fell in them at `to`, the first minute
// after the jump.
struct ClockGap {
    QDate date;
    int from = 0;
    int to = 0;
};

struct ClockChanges {
    std::vector<ClockGap> gaps;  // in date order
    int longestRepeat = 0;       // minutes the clock goes back by on its longest fall-back
};

// The changes of `zone` on the days from `first` to `last`; none for a zone without them.
ClockChanges clockChanges(const QTimeZone& zone, const QDate& first, const QDate& last);
