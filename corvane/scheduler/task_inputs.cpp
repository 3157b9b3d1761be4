/*
 * Checks and normalises the text of the task editor's boxes. Each check rewrites the caller's
 * string in place and returns false to refuse it. Times and intervals are read with a point, after
 * commas are turned into points, while weeks and days follow the user's locale.
 */
#include "corvane/scheduler/task_inputs.h"

#include <QLocale>
#include <cmath>
#include <optional>

#include "corvane/scheduler/schedule_time.h"

namespace {

// A number as the user's regional format writes it.
std::optional<double> regionalNumber(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString wholeText(double value) {
    return QString::number(static_cast<long long>(std::rint(value)));
}

}  // namespace

bool checkTimeBox(QString& text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return IsValidTime(text);
}

bool checkIntervalBox(QString& text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return false;
    }
    // A value from 0.05 to 24 keeps its text as typed.
    if (value < 0.05) {
        text = QStringLiteral("0.05");
    } else if (value > 24) {
        text = QStringLiteral("24");
    }
    return true;
}

bool checkWeeksBox(QString& text) {
    const auto value = regionalNumber(text);
    // The range is tested after rounding and before wholeText casts: 32767.5 rounds to 32768 and
    // is refused.
    if (!value || std::rint(*value) < -32768 || std::rint(*value) > 32767) {
        return false;
    }
    text = wholeText(*value);
    return true;
}

bool checkDayBox(QString& text, std::array<bool, 12>& months) {
    auto value = regionalNumber(text);
    if (!value || std::rint(*value) < -32768) {
        return false;
    }
    // Capping comes before the cast, so a huge number cannot overflow it; 29.5 rounds to 30 and
    // clears February.
    if (*value > 31) {
        value = 31;
    }
    const long long day = static_cast<long long>(std::rint(*value));
    text = QString::number(day);
    if (day >= 30) {
        months[1] = false;
    }
    if (day == 31) {
        for (int month : {4, 6, 9, 11}) {
            months[month - 1] = false;
        }
    }
    return true;
}
