/*
 * Checks that the cron lines and systemd units offered for a task start it in the same minutes as
 * the program's own schedule. A table of the wall clock for each minute of two years drives a
 * replay of the schedule and a model of cron, while systemd-analyze works out the timers. All
 * three give sorted lists of minutes since 1970 UTC, which are then compared. The shell tests in
 * front of the job are recognised by their text and played as C++ functions, and the last test
 * runs the same texts in a real shell to show that the two readings agree.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "corvane/scheduler/job_guards.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/next_run.h"
#include "corvane/scheduler/schedule_task.h"
#include "corvane/scheduler/schedule_time.h"

// The lines given for cron and systemd, played over two years of Europe/Rome's clock (both
// clock changes of each year included) against the runs the schedule's own arithmetic makes:
// a task runs when its stored next run has come, and its next run is then computed again.

namespace job_lines_runs {
namespace {

const QString kProgram = QStringLiteral("/opt/corvane/bin/corvane");
const QDate kFirstDay(2024, 1, 1);
const QDate kLastDay(2025, 12, 31);

// The wall clock of each minute of the two years, counted in minutes since 1970 UTC.
struct Minute {
    // Counted in UTC because a wall time can occur twice or not at all on the days the clock
    // changes, while this number goes up by one each minute.
    qint64 utc = 0;
    QDate date;
    int minuteOfDay = 0;
};

class RomeClock {
  public:
    RomeClock() : zone_(QByteArrayLiteral("Europe/Rome")) {
        const qint64 first = kFirstDay.startOfDay(zone_).toSecsSinceEpoch() / 60;
        // The end is the start of the day after kLastDay and is left out of the loop, so the last
        // day is covered whole.
        const qint64 end = kLastDay.addDays(1).startOfDay(zone_).toSecsSinceEpoch() / 60;
        int offset = zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(first * 60, Qt::UTC));
        qint64 nextCheck = first;
        for (qint64 utc = first; utc < end; ++utc) {
            // Europe/Rome changes on the hour: its offset need only be asked hourly.
            if (utc >= nextCheck) {
                offset = zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc * 60, Qt::UTC));
                // Moves to the next full hour: from minute 125 the next check is at 125 + 60 - 5 =
                // 180.
                nextCheck = utc + 60 - (utc % 60);
            }
            minutes_.push_back(wallOf(utc, offset));
        }
    }

    const QTimeZone& zone() const { return zone_; }
    const std::vector<Minute>& minutes() const { return minutes_; }

    // The table has one entry for each minute without gaps, so the distance from the first entry
    // is the index. Minutes outside the two years are worked out directly. A test that looks back
    // from the first minute needs that, and so does the shell test, which asks for the present.
    Minute at(qint64 utc) const {
        const qint64 index = utc - minutes_.front().utc;
        if (index >= 0 && index < static_cast<qint64>(minutes_.size())) {
            return minutes_[static_cast<std::size_t>(index)];
        }
        return wallOf(utc, zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc * 60, Qt::UTC)));
    }

    // Whether the time of day occurs on `date` (a jump forward takes some away).
    bool exists(const QDate& date, int minuteOfDay) const {
        // Reads the wall time as if it were UTC, takes off each of Rome's two offsets, and sees
        // whether either moment shows that time again. For 02:30 on 2024-03-31 the candidates are
        // 01:30 and 00:30 UTC, which read 03:30 and 01:30, so the time does not exist.
        const qint64 asUtc = date.startOfDay(Qt::UTC).toSecsSinceEpoch() / 60 + minuteOfDay;
        for (const int offset : {3600, 7200}) {
            const Minute m = at(asUtc - offset / 60);
            if (m.date == date && m.minuteOfDay == minuteOfDay) {
                return true;
            }
        }
        return false;
    }

  private:
    static Minute wallOf(qint64 utc, int offsetSeconds) {
        const qint64 wall = utc + offsetSeconds / 60;
        // Rounds the day down for minutes before 1970 too, where plain division would round
        // towards zero. For -1 the day is -1440 / 1440 = -1 and the minute of the day -1 + 1440 =
        // 1439.
        const qint64 day = wall >= 0 ? wall / 1440 : (wall - 1439) / 1440;
        return {utc, QDate(1970, 1, 1).addDays(day), static_cast<int>(wall - day * 1440)};
    }

    QTimeZone zone_;
    std::vector<Minute> minutes_;
};

// Built on first use and then shared, since the table holds 731 days of 1440 minutes, over a
// million entries, and the guards ask it again and again.
const RomeClock& rome() {
    static const RomeClock clock;
    return clock;
}

// The zone abbreviation at the end tells the two passes of a repeated hour apart in a failure
// message.
QString wallText(qint64 utc) {
    return QDateTime::fromSecsSinceEpoch(utc * 60, rome().zone())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm t"));
}

// The moment a task is saved, as Rome's clock reads it.
struct Made {
    QDate date;
    int minuteOfDay = 0;

    // The time should occur exactly once on its date. The two cases saved on nights of a clock
    // change use 01:00, which comes before the change.
    qint64 utc() const {
        return QDateTime(date, QTime(minuteOfDay / 60, minuteOfDay % 60), rome().zone())
                   .toSecsSinceEpoch() /
               60;
    }
    ScheduleNow now() const { return {date, hhmmOf(minuteOfDay / 60, minuteOfDay % 60)}; }
};
// The evening before the two years.
const Made kEveningBefore{kFirstDay.addDays(-1), 23 * 60 + 58};

// The runs after `from` of a list of runs.
std::vector<qint64> after(std::vector<qint64> runs, qint64 from) {
    runs.erase(std::remove_if(runs.begin(), runs.end(), [from](qint64 run) { return run <= from; }),
               runs.end());
    return runs;
}

// The runs the schedule's arithmetic makes, minute by minute, from the minute after the task
// was made.
std::vector<qint64> scheduleRuns(ScheduleTask task, const Made& made) {
    std::vector<qint64> runs;
    const qint64 from = made.utc();
    for (const Minute& m : rome().minutes()) {
        if (m.utc <= from) {
            continue;
        }
        const ScheduleNow now{m.date, hhmmOf(m.minuteOfDay / 60, m.minuteOfDay % 60)};
        // The task is due once its stored moment has been reached or passed, not just when it is
        // equal. That is how a run set for 02:30 on 2024-03-31 still happens: the clock goes from
        // 01:59 to 03:00, and 03:00 is past 02:30. Without a stored time the task is due from the
        // start of its day.
        if (!task.nextDate || *task.nextDate > now.today ||
            (*task.nextDate == now.today && task.nextTime && now.time < *task.nextTime)) {
            continue;
        }
        runs.push_back(m.utc);
        const NextRun next = nextRunForTask(task, now);
        if (next.action != NextRun::Action::Write) {
            break;  // a one-time task is gone; a row left as it is would run for ever
        }
        task.nextDate = next.nextDate;
        task.nextTime = next.nextTime;
    }
    return runs;
}

// ---- The guards the lines put before the job, as a shell with GNU date reads them.

using Guard = std::function<bool(qint64 utc)>;

qint64 daysSince1970(const QDate& date) {
    return QDate(1970, 1, 1).daysTo(date);
}

// Turns the text of one shell test into a function of the minute at which it would run. The
// patterns are anchored at both ends, so a test worded differently gives nullopt and fails the run
// with its text instead of being played wrongly.
std::optional<Guard> readGuard(const QString& text) {
    static const QRegularExpression year(QStringLiteral(R"x(^\[ "\$\(date \+%Y\)" = (\d+) \]$)x"));
    // Day 0 of 1970 was a Thursday, so adding 4 before dividing by 7 makes the weeks turn on
    // Sunday. Saturday 1970-01-03 gives (2 + 4) / 7 = 0 and Sunday 1970-01-04 gives (3 + 4) / 7 =
    // 1.
    static const QRegularExpression week(QStringLiteral(
        R"x(^\[ \$\(\( \(\$\(date -u -d "\$\(date \+%F\)" \+%s\) / 86400 \+ 4\) / 7 % (\d+) \)\) )x"
        R"x(-eq (\d+) \]$)x"));
    // The hour is asked for without a leading zero, since shell arithmetic would take 08 and 09
    // for octal numbers and refuse them.
    static const QRegularExpression hour(
        QStringLiteral(R"x(^\[ \$\(\( \$\(date \+%-H\) % (\d+) \)\) -eq (\d+) \]$)x"));
    // Passes when the clock read something else that many minutes ago. At the second 02:30 of
    // 2024-10-27, 60 minutes earlier also read 02:30, so the job is held back.
    static const QRegularExpression repeated(QStringLiteral(
        R"x(^\[ "\$\(date -d '(\d+) minutes ago' \+%H:%M\)" != "\$\(date \+%H:%M\)" \]$)x"));
    static const QRegularExpression from(
        QStringLiteral(R"x(^\[ "\$\(date \+%Y%m%d\)" -ge (\d{8}) \]$)x"));
    static const QRegularExpression fromMinute(
        QStringLiteral(R"x(^\[ "\$\(date \+%Y%m%d%H%M\)" -ge (\d{8})(\d\d)(\d\d) \]$)x"));
    // GNU date refuses a time of day that today does not have, and the ! turns that refusal into a
    // pass. The job behind this test runs only on a day that skips the time.
    static const QRegularExpression skipped(
        QStringLiteral(R"x(^! date -d (\d\d):(\d\d) >/dev/null 2>&1$)x"));
    auto number = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); };
    if (const auto m = year.match(text); m.hasMatch()) {
        const int y = number(m, 1);
        // The functions keep copies of the numbers, because they outlive the match they were read
        // from.
        return Guard([y](qint64 utc) { return rome().at(utc).date.year() == y; });
    }
    if (const auto m = from.match(text); m.hasMatch()) {
        const QDate first = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        return Guard([first](qint64 utc) { return rome().at(utc).date >= first; });
    }
    if (const auto m = fromMinute.match(text); m.hasMatch()) {
        const QDate first = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        const int minuteOfDay = number(m, 2) * 60 + number(m, 3);
        return Guard([first, minuteOfDay](qint64 utc) {
            const Minute now = rome().at(utc);
            // Comparing the date and then the minute gives the same answer as the shell's
            // comparison of the two twelve-digit numbers.
            return now.date > first || (now.date == first && now.minuteOfDay >= minuteOfDay);
        });
    }
    if (const auto m = week.match(text); m.hasMatch()) {
        const int n = number(m, 1);
        const int r = number(m, 2);
        return Guard(
            [n, r](qint64 utc) { return (daysSince1970(rome().at(utc).date) + 4) / 7 % n == r; });
    }
    if (const auto m = hour.match(text); m.hasMatch()) {
        const int p = number(m, 1);
        const int r = number(m, 2);
        // Division and remainder go from left to right, so this is the hour modulo p: minute 870
        // is hour 14, and 14 % 4 gives 2.
        return Guard([p, r](qint64 utc) { return rome().at(utc).minuteOfDay / 60 % p == r; });
    }
    if (const auto m = repeated.match(text); m.hasMatch()) {
        const int back = number(m, 1);
        return Guard([back](qint64 utc) {
            return rome().at(utc - back).minuteOfDay != rome().at(utc).minuteOfDay;
        });
    }
    if (const auto m = skipped.match(text); m.hasMatch()) {
        const int minuteOfDay = number(m, 1) * 60 + number(m, 2);
        return Guard(
            [minuteOfDay](qint64 utc) { return !rome().exists(rome().at(utc).date, minuteOfDay); });
    }
    return std::nullopt;
}

// ---- cron, as Debian's cron runs a crontab line across clock changes: a line whose minute
// or hour is "*" runs by the clock as it reads; a line of fixed times runs once for each
// time a jump forward passes over and never again in times the clock repeats.

struct CronLine {
    // Each set is indexed by the value itself, so entry 0 of the days of the month and of the
    // months is never set by a valid field.
    std::vector<bool> minute, hour, dom, month, dow;
    bool domStar = false;
    bool dowStar = false;
    bool wildcard = false;
    std::vector<Guard> guards;
};

// Reads a lone star, single values, ranges and comma lists of these: 1-3,7 sets 1, 2, 3 and 7.
std::vector<bool> cronField(const QString& field, int low, int high) {
    std::vector<bool> set(static_cast<std::size_t>(high + 1), false);
    for (const QString& item : field.split(u',')) {
        int from = low;
        int to = high;
        if (item != QLatin1String("*")) {
            const QStringList range = item.split(u'-');
            from = range[0].toInt();
            to = range.size() > 1 ? range[1].toInt() : from;
        }
        for (int v = from; v <= to; ++v) {
            set[static_cast<std::size_t>(v)] = true;
        }
    }
    return set;
}

std::optional<CronLine> readCronLine(const QString& line, const QString& command, QString* why) {
    const QStringList words = line.split(u' ');
    // Five time fields and at least one word of command are needed before the fields below are
    // indexed.
    if (words.size() < 6) {
        *why = QStringLiteral("not a crontab line: ") + line;
        return std::nullopt;
    }
    CronLine cron;
    cron.minute = cronField(words[0], 0, 59);
    cron.hour = cronField(words[1], 0, 23);
    cron.dom = cronField(words[2], 1, 31);
    cron.month = cronField(words[3], 1, 12);
    cron.dow = cronField(words[4], 0, 6);
    cron.domStar = words[2].startsWith(u'*');
    cron.dowStar = words[4].startsWith(u'*');
    cron.wildcard = words[0].startsWith(u'*') || words[1].startsWith(u'*');
    QString rest = words.mid(5).join(u' ');
    // cron takes a bare percent sign in the command for a line end, so the lines write \%. It has
    // to be undone before the tests are matched against the patterns of readGuard().
    rest.replace(QStringLiteral("\\%"), QStringLiteral("%"));
    QStringList parts = rest.split(QStringLiteral(" && "));
    // takeLast() also removes the job, so what stays in parts is the tests alone. The job must not
    // contain " && " itself, or it would be split as well.
    if (parts.takeLast() != command) {
        *why = QStringLiteral("the line does not end in the job: ") + line;
        return std::nullopt;
    }
    for (const QString& part : parts) {
        auto guard = readGuard(part);
        if (!guard) {
            *why = QStringLiteral("a test not known here: ") + part;
            return std::nullopt;
        }
        cron.guards.push_back(*guard);
    }
    return cron;
}

bool matches(const CronLine& cron, const QDate& date, int minuteOfDay) {
    const auto in = [](const std::vector<bool>& set, int v) {
        return set[static_cast<std::size_t>(v)];
    };
    if (!in(cron.minute, minuteOfDay % 60) || !in(cron.hour, minuteOfDay / 60) ||
        !in(cron.month, date.month())) {
        return false;
    }
    const bool dom = in(cron.dom, date.day());
    // Qt counts Monday as 1 to Sunday as 7, while cron has Sunday as 0, so 7 % 7 gives cron's
    // number.
    const bool dow = in(cron.dow, date.dayOfWeek() % 7);
    // If either day field starts with a star, both have to match, and the starred one then does
    // not restrict anything when it is a plain star. When both are restricted cron runs on either:
    // day 31 with weekday 1 means each 31st and also each Monday.
    if (cron.domStar || cron.dowStar) {
        return dom && dow;
    }
    return dom || dow;
}

std::vector<qint64> cronRuns(const std::vector<CronLine>& lines) {
    std::vector<qint64> runs;
    // The tests are asked about the minute in which the job really starts, not about a skipped
    // time it may stand for, because the shell reads the clock at that moment.
    auto start = [&](const CronLine& cron, qint64 utc) {
        if (std::all_of(cron.guards.begin(), cron.guards.end(),
                        [&](const Guard& guard) { return guard(utc); })) {
            runs.push_back(utc);
        }
    };
    qint64 handled = -1;  // the last wall minute (since 1970) cron has handled
    for (const Minute& m : rome().minutes()) {
        const qint64 wall = daysSince1970(m.date) * 1440 + m.minuteOfDay;
        // True for the first minute and whenever the wall clock has moved on by exactly one
        // minute. It is false right after a jump forward and throughout the hour that is repeated.
        const bool normal = handled < 0 || wall == handled + 1;
        for (const CronLine& cron : lines) {
            if (normal || cron.wildcard) {
                if (matches(cron, m.date, m.minuteOfDay)) {
                    start(cron, m.utc);
                }
                continue;
            }
            // A fixed line after a jump forward: once for each time passed over.
            for (qint64 passed = handled + 1; passed <= wall; ++passed) {
                if (matches(cron, QDate(1970, 1, 1).addDays(passed / 1440),
                            static_cast<int>(passed % 1440))) {
                    start(cron, m.utc);
                }
            }
        }
        // Keeps the furthest wall minute reached. On 2024-10-27 it stays at 02:59 while the hour
        // repeats, and 03:00 then counts as a normal step again.
        handled = std::max(handled, wall);
    }
    std::sort(runs.begin(), runs.end());
    // Duplicates are kept. Two lines that start the job in the same minute give two entries
    // against the schedule's one, so a double run shows as a difference.
    return runs;
}

// ---- systemd, through systemd-analyze: the timer's elapses, then the service's own test.

std::optional<std::vector<qint64>> timerRuns(const QStringList& unitLines, std::size_t expected,
                                             const Made& made, QString* why) {
    std::vector<Guard> guards;
    QStringList specs;
    for (const QString& line : unitLines) {
        if (line.startsWith(QLatin1String("OnCalendar="))) {
            // The numbers given to mid() here and below are the lengths of the prefixes just
            // tested, 11 and 22 characters.
            specs.append(line.mid(11));
        } else if (line.startsWith(QLatin1String("ExecStart=/bin/sh -c \""))) {
            QString script = line.mid(22).chopped(1);
            // Undoes the unit file's escapes, where $$ and %% stand for single signs and the
            // script's quotes carry a backslash, so readGuard() sees plain shell text.
            script.replace(QStringLiteral("$$"), QStringLiteral("$"))
                .replace(QStringLiteral("%%"), QStringLiteral("%"))
                .replace(QStringLiteral("\\\""), QStringLiteral("\""));
            // A script with tests reads "tests || exit 0; job", so a failed test ends the service
            // without an error. If the split does not give two parts there are no tests to read,
            // and the timer's elapses count as they are.
            const QStringList parts = script.split(QStringLiteral(" || exit 0; "));
            for (const QString& test :
                 parts.size() == 2 ? parts[0].split(QStringLiteral(" && ")) : QStringList()) {
                auto guard = readGuard(test);
                if (!guard) {
                    *why = QStringLiteral("a test not known here: ") + test;
                    return std::nullopt;
                }
                guards.push_back(*guard);
            }
        }
    }
    const qint64 first = rome().minutes().front().utc;
    const qint64 end = rome().minutes().back().utc;
    std::vector<qint64> runs;
    // The UTC line of the output is used because local times would be ambiguous in the repeated
    // hour.
    static const QRegularExpression inUtc(
        QStringLiteral(R"x(\(in UTC\): \w+ (\d{4}-\d\d-\d\d \d\d:\d\d):\d\d UTC)x"));
    // A dated expression elapses once; the others share the runs evenly.
    const auto repeating = std::count_if(specs.begin(), specs.end(),
                                         [](const QString& spec) { return !spec[0].isDigit(); });
    for (const QString& spec : specs) {
        // Asks for each repeating expression's share of the expected runs and 800 more, to make
        // room for elapses that the tests turn away. With 731 runs and one expression that is
        // 1531. The max() avoids a division by zero when every expression is dated.
        const std::size_t iterations =
            spec[0].isDigit() ? 2 : expected / std::max<std::size_t>(repeating, 1) + 800;
        QProcess analyze;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The calendar expressions name wall times, so systemd-analyze has to read them, and the
        // base time, by Rome's clock and not the machine's own.
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Rome"));
        analyze.setProcessEnvironment(environment);
        // The base lies in the last second of the minute of saving, for example 2024-06-12
        // 12:00:59, so the first elapse falls in a later minute.
        const QString base = made.date.toString(Qt::ISODate) +
                             QStringLiteral(" %1:%2:59")
                                 .arg(made.minuteOfDay / 60, 2, 10, QLatin1Char('0'))
                                 .arg(made.minuteOfDay % 60, 2, 10, QLatin1Char('0'));
        analyze.start(QStringLiteral("systemd-analyze"),
                      {QStringLiteral("calendar"), QStringLiteral("--base-time=") + base,
                       QStringLiteral("--iterations=%1").arg(iterations), spec});
        if (!analyze.waitForFinished(120000) || analyze.exitCode() != 0) {
            *why = QStringLiteral("systemd-analyze refuses ") + spec + u' ' +
                   QString::fromLocal8Bit(analyze.readAllStandardError());
            return std::nullopt;
        }
        const QString out = QString::fromUtf8(analyze.readAllStandardOutput());
        for (auto it = inUtc.globalMatch(out); it.hasNext();) {
            const QString when = it.next().captured(1);
            const QDate day = QDate::fromString(when.left(10), Qt::ISODate);
            const qint64 utc =
                daysSince1970(day) * 1440 + when.mid(11, 2).toInt() * 60 + when.mid(14, 2).toInt();
            // The iterations can run past the end of the two years, which the schedule was not
            // played for, so elapses outside are left out before the tests are asked.
            if (utc >= first && utc <= end && utc > made.utc() &&
                std::all_of(guards.begin(), guards.end(),
                            [&](const Guard& guard) { return guard(utc); })) {
                runs.push_back(utc);
            }
        }
    }
    // The expressions were handled one after another, so their elapses have to be merged into time
    // order before the comparison.
    std::sort(runs.begin(), runs.end());
    return runs;
}

// The first differences of two lists of runs, in Rome's time.
std::string differences(const std::vector<qint64>& schedule, const std::vector<qint64>& line) {
    std::vector<qint64> missing;
    std::vector<qint64> extra;
    // set_difference() needs sorted input, which the run lists are. It also counts repeats, so a
    // minute that one side has twice and the other once is reported once.
    std::set_difference(schedule.begin(), schedule.end(), line.begin(), line.end(),
                        std::back_inserter(missing));
    std::set_difference(line.begin(), line.end(), schedule.begin(), schedule.end(),
                        std::back_inserter(extra));
    QString text = QStringLiteral("%1 runs against %2; ").arg(line.size()).arg(schedule.size());
    text += QStringLiteral("%1 not made:").arg(missing.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 4); ++i) {
        text += u' ' + wallText(missing[i]) + u';';
    }
    text += QStringLiteral(" %1 more:").arg(extra.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(extra.size(), 4); ++i) {
        text += u' ' + wallText(extra[i]) + u';';
    }
    return text.toStdString();
}

// A task as the window saves it at `made` (by default the evening before the two years), its
// first run worked out as the window does.
ScheduleTask saved(const char* kind, double start, std::optional<double> second = std::nullopt,
                   const char* list = "", std::optional<QDate> date = std::nullopt,
                   const Made& made = kEveningBefore) {
    static qint32 id = 0;
    ScheduleTask task;
    task.id = ++id;
    task.sync = QStringLiteral("Articoli");
    task.sway = QStringLiteral("s");
    task.stype = QString::fromUtf8(kind);
    task.stime = start;
    task.stime2 = second;
    task.monthsDays = QString::fromUtf8(list);
    task.nextTime = start;
    const ScheduleNow now = made.now();
    const QString k = task.stype;
    if (k == schedule_kind::daily || k == schedule_kind::weekdays || k == schedule_kind::every) {
        // For these kinds the first run can differ from the start in its time as well as its date,
        // so both are taken over from the result.
        const FirstRun first =
            firstRunDaily(k, date.value_or(now.today), start, second.value_or(0), now);
        task.nextDate = first.date;
        task.nextTime = first.time;
    } else if (k == schedule_kind::weekly) {
        // The list holds weekdays counted from Sunday as 1, so "1,4," is Sunday and Wednesday.
        // Here second is the number of weeks between runs, one when it is not given.
        task.nextDate =
            firstRunWeekly(task.monthsDays, start, static_cast<int>(second.value_or(1)), now);
    } else if (k == schedule_kind::monthly) {
        // A monthly case must pass a date, as it is read without a check. Only its day of the
        // month is used, and the months come from the list.
        task.nextDate = firstRunMonthly(task.monthsDays, date->day(), start, now);
    } else {
        task.nextDate = date;
    }
    return task;
}

}  // namespace

TEST(JobLinesRuns, CronAndSystemdRunEachTaskWhenTheScheduleDoesForTwoYearsOfClockChanges) {
    ASSERT_TRUE(rome().zone().isValid()) << "the time zone data (tzdata) is not installed";
    struct Case {
        const char* what;
        ScheduleTask task;
        Made made = kEveningBefore;
    };
    // Tasks saved during a day of the two years, and run from the lines given then: on their
    // first day nothing runs before the first run the window worked out.
    const Made noon{QDate(2024, 6, 12), 12 * 60};
    const QDate tomorrow = noon.date.addDays(1);
    const Made springNight{QDate(2025, 3, 30), 60};
    const Made autumnNight{QDate(2024, 10, 27), 60};
    const Case cases[] = {
        {"daily 02:30, in the hour skipped on 2024-03-31 and repeated on 2024-10-27",
         saved("daily", 2.3)},
        {"daily 09:00", saved("daily", 9.0)},
        {"daily 00:00, from a start date in March", saved("daily", 0.0, {}, "", QDate(2024, 3, 5))},
        {"weekdays 02:15", saved("weekdays", 2.15)},
        {"weekly Sunday and Wednesday 02:30", saved("weekly", 2.3, 1, "1,4,")},
        {"weekly Sunday 02:30 every 2 weeks", saved("weekly", 2.3, 2, "1,")},
        {"weekly Monday and Friday 07:00 every 3 weeks", saved("weekly", 7.0, 3, "2,6,")},
        {"weekly Saturday 23:00 every 2 weeks, across the year end",
         saved("weekly", 23.0, 2, "7,")},
        {"monthly on the 31st at 02:30",
         saved("monthly", 2.3, {}, "1,3,5,7,8,10,12,", QDate(2024, 1, 31))},
        {"monthly on the 29th of February", saved("monthly", 10.0, {}, "2,", QDate(2024, 2, 29))},
        {"one time in the skipped hour", saved("onetime", 2.3, {}, "", QDate(2024, 3, 31))},
        {"one time in the second year", saved("onetime", 10.0, {}, "", QDate(2025, 6, 15))},
        {"every hour from 09:00", saved("every", 9.0, 1.0)},
        {"every 15 minutes from 23:30", saved("every", 23.3, 0.15)},
        {"every 5 minutes from 23:32", saved("every", 23.32, 0.05)},
        {"every 1.30 from 20:15", saved("every", 20.15, 1.3)},
        {"every 2 hours from 01:00", saved("every", 1.0, 2.0)},
        {"every 2 hours from 00:00", saved("every", 0.0, 2.0)},
        {"every 40 minutes from 00:00", saved("every", 0.0, 0.4)},
        {"every 5 minutes from 23:30, made at noon",
         saved("every", 23.3, 0.05, "", std::nullopt, noon), noon},
        {"every 5 minutes from 23:30, made at noon to start tomorrow",
         saved("every", 23.3, 0.05, "", tomorrow, noon), noon},
        {"every hour from 09:00, made at noon to start tomorrow",
         saved("every", 9.0, 1.0, "", tomorrow, noon), noon},
        {"every 45 minutes from 22:00, made at noon",
         saved("every", 22.0, 0.45, "", std::nullopt, noon), noon},
        {"every 12 hours from 14:00, made at 01:00 on the day of the jump forward",
         saved("every", 14.0, 12.0, "", std::nullopt, springNight), springNight},
        {"every 15 minutes from 20:00, made at 01:00 on the day of the fall-back",
         saved("every", 20.0, 0.15, "", std::nullopt, autumnNight), autumnNight},
        {"every 2 hours from 01:00, made at noon: its next time is its first",
         saved("every", 1.0, 2.0, "", std::nullopt, noon), noon},
        {"daily 09:00, made at noon to start in three days",
         saved("daily", 9.0, {}, "", noon.date.addDays(3), noon), noon},
    };
    // Without systemd-analyze the cron half still runs for all cases, and the test is marked as
    // skipped only at the end.
    const bool haveSystemd =
        !QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<qint64> schedule = scheduleRuns(c.task, c.made);
        // An empty schedule would agree with lines that never run, so such a case would prove
        // nothing.
        ASSERT_FALSE(schedule.empty());
        // Each cron line ends in the job and the name of the task's units.
        const QString command = JobCommand(c.task, kProgram) + " # " + SystemdUnitName(c.task);
        const JobLinesClock clock{rome().zone(), c.made.date, c.made.minuteOfDay};

        std::vector<CronLine> cron;
        // One task may need several cron lines. They are collected first and played together,
        // since it is their combined runs that must equal the schedule.
        for (const QString& line : CronLines(c.task, kProgram, {}, clock)) {
            QString why;
            const auto read = readCronLine(line, command, &why);
            ASSERT_TRUE(read) << why.toStdString();
            cron.push_back(*read);
        }
        // cronRuns() plays the whole two years whatever the moment of saving, so for tasks made on
        // a later day the earlier runs are cut off here.
        const std::vector<qint64> fromCron = after(cronRuns(cron), c.made.utc());
        // Compared inside EXPECT_TRUE so that a failure prints the first few differing runs in
        // Rome's time and not two lists of thousands of numbers.
        EXPECT_TRUE(fromCron == schedule) << "cron: " << differences(schedule, fromCron);

        if (haveSystemd) {
            QString why;
            const auto fromTimer = timerRuns(SystemdUnitLines(c.task, kProgram, {}, clock),
                                             schedule.size(), c.made, &why);
            ASSERT_TRUE(fromTimer) << why.toStdString();
            EXPECT_TRUE(*fromTimer == schedule) << "systemd: " << differences(schedule, *fromTimer);
        }
    }
    if (!haveSystemd) {
        GTEST_SKIP() << "systemd-analyze is not installed: the timers were not played";
    }
}

// The tests the lines put before the job mean in a real shell what they were played as above:
// each runs in /bin/sh under Europe/Rome now, beside the reading used above for the same minute.
TEST(JobLinesRuns, TheTestsMeanInTheShellWhatTheyArePlayedAs) {
    const qint64 now = QDateTime::currentSecsSinceEpoch() / 60;
    const Minute today = rome().at(now);
    // Most kinds of test appear with values that pass now and values that fail now, so a reading
    // that always gave the same answer would be caught. The two hour tests ask for remainders 0
    // and 1 of 2, so one of them passes at any hour. Minute 150 is 02:30, the time a jump forward
    // takes away.
    const QStringList guards = {fromDateGuard(today.date),
                                fromDateGuard(today.date.addDays(1)),
                                fromMinuteGuard(today.date, today.minuteOfDay),
                                fromMinuteGuard(today.date, today.minuteOfDay + 1),
                                fromMinuteGuard(today.date.addDays(-1), 23 * 60 + 59),
                                fromMinuteGuard(today.date.addDays(1), 0),
                                yearGuard(today.date.year()),
                                yearGuard(today.date.year() + 1),
                                weekGuard(2, today.date),
                                weekGuard(2, today.date.addDays(7)),
                                weekGuard(3, today.date.addDays(14)),
                                hourGuard(2, 0),
                                hourGuard(2, 1),
                                notRepeatedGuard(60),
                                skippedTimeGuard(150),
                                skippedTimeGuard(today.minuteOfDay)};
    for (const QString& text : guards) {
        SCOPED_TRACE(text.toStdString());
        const auto guard = readGuard(text);
        ASSERT_TRUE(guard);
        // The minute is read before and after the shell runs. If it has changed, the shell may
        // have seen either one, and the result is left unchecked.
        const qint64 before = QDateTime::currentSecsSinceEpoch() / 60;
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Rome"));
        shell.setProcessEnvironment(environment);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), text});
        ASSERT_TRUE(shell.waitForFinished(10000));
        const qint64 after = QDateTime::currentSecsSinceEpoch() / 60;
        if (before == after) {  // not across a minute's end
            // The shell reports a passed test with exit code 0, which must agree with the C++
            // reading for the same minute.
            EXPECT_EQ(shell.exitCode() == 0, (*guard)(before));
        }
    }
}

}  // namespace job_lines_runs
