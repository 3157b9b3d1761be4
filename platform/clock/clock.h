#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <optional>

// The one clock of the program: every "now" (log file names, next-run times) and every
// fixed wait (retries, pauses after a program start, polling loops) goes through it, so
// tests can fix the time or shorten a wait without touching the product's values.
namespace platform::clock {

QDateTime now();
// now() in whole seconds since 1970, without reading the local time zone.
qint64 nowSecsSinceEpoch();
void sleep(std::chrono::milliseconds duration);

// Tests only.
void setNowForTesting(std::optional<QDateTime> fixed);
void setSleepForTesting(std::function<void(std::chrono::milliseconds)> sleeper);

}  // namespace platform::clock
