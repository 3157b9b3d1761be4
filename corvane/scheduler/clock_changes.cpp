/*
 * Lists a zone's forward clock jumps between two dates and finds its longest fall-back, by
 * comparing the UTC offset on each side of every transition.
 */
#include "corvane/scheduler/clock_changes.h"

#include <algorithm>

ClockChanges clockChanges(const QTimeZone& zone, const QDate& first, const QDate& last) {
    ClockChanges changes;
    if (!zone.isValid() || !zone.hasTransitions()) {
        return changes;
    }
    // Transitions are asked for in UTC but reported by local date, which can differ by a day,
    // hence the margin at both ends. The date test below trims the gaps again.
    const auto transitions = zone.transitions(first.startOfDay(Qt::UTC).addDays(-1),
                                              last.startOfDay(Qt::UTC).addDays(2));
    for (const QTimeZone::OffsetData& transition : transitions) {
        const int before = zone.offsetFromUtc(transition.atUtc.addSecs(-1));
        const int after = transition.offsetFromUtc;
        if (after < before) {
            changes.longestRepeat = std::max(changes.longestRepeat, (before - after) / 60);
            continue;
        }
        if (after == before) {
            continue;
        }
        // The wall clock just before the jump: the first time of day that does not occur.
        const QDateTime wall = transition.atUtc.toUTC().addSecs(before);
        // For a jump at 01:00 UTC from offset 3600 to 7200, the wall clock reads 02:00, so from is
        // 120 and to is 180.
        const int from = wall.time().hour() * 60 + wall.time().minute();
        if (wall.date() >= first && wall.date() <= last) {
            changes.gaps.push_back({wall.date(), from, from + (after - before) / 60});
        }
    }
    return changes;
}
