/*
 * Time and waits come from two replaceable slots, with the system clock and a real thread sleep as
 * the fallback while a slot is empty.
 */
#include "platform/clock/clock.h"

#include <thread>

namespace platform::clock {
namespace {

// Built on first call, so it is ready even for static initialisers elsewhere.
std::optional<QDateTime>& fixedNow() {
    static std::optional<QDateTime> value;
    return value;
}

std::function<void(std::chrono::milliseconds)>& sleeper() {
    static std::function<void(std::chrono::milliseconds)> value;
    return value;
}

}  // namespace

QDateTime now() {
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

qint64 nowSecsSinceEpoch() {
    return fixedNow() ? fixedNow()->toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}

void sleep(std::chrono::milliseconds duration) {
    if (sleeper()) {
        // Runs on the calling thread and replaces the wait entirely.
        sleeper()(duration);
        return;
    }
    std::this_thread::sleep_for(duration);
}

void setNowForTesting(std::optional<QDateTime> fixed) {
    // nullopt brings the system clock back; a fixed time stands still until set again.
    fixedNow() = std::move(fixed);
}

void setSleepForTesting(std::function<void(std::chrono::milliseconds)> s) {
    // An empty function restores real waiting.
    sleeper() = std::move(s);
}

}  // namespace platform::clock
