/*
 * Counts the moments the process passes and, when environment variables ask for it, ends the
 * process with SIGKILL or holds it while a file exists. Named moments and log lines go through the
 * plain moment first, so they are counted too, and a kill by number comes before a kill by name or
 * a pause. The variables are read once, at the first moment, and later changes to them have no
 * effect.
 */
#include "corvane/shared/kill_point.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct KillSettings {
    long long killAt = 0;
    std::string countFile;
    std::string pauseAt;
    std::string pauseFile;
    std::string killAtMoment;
};

const KillSettings& settings() {
    static const KillSettings read = [] {
        KillSettings s;
        if (const char* at = std::getenv("CORVANE_TEST_KILL_AT")) {
            s.killAt = std::atoll(at);
        }
        if (const char* file = std::getenv("CORVANE_TEST_KILL_COUNT")) {
            s.countFile = file;
        }
        if (const char* moment = std::getenv("CORVANE_TEST_KILL_AT_MOMENT")) {
            s.killAtMoment = moment;
        }
        const char* pauseAt = std::getenv("CORVANE_TEST_PAUSE_AT");
        const char* pauseFile = std::getenv("CORVANE_TEST_PAUSE_FILE");
        // A pause needs both variables, since removing the file is what releases it.
        if (pauseAt != nullptr && pauseFile != nullptr && *pauseAt != 0) {
            s.pauseAt = pauseAt;
            s.pauseFile = pauseFile;
        }
        return s;
    }();
    return read;
}

}  // namespace

void KillPoint() {
    static long long passed = 0;
    const KillSettings& s = settings();
    if (s.killAt <= 0 && s.countFile.empty()) {
        return;
    }
    ++passed;
    // Written and closed before the kill below, so the file already holds the number of the moment
    // that ends the process.
    if (!s.countFile.empty()) {
        if (std::FILE* file = std::fopen(s.countFile.c_str(), "w")) {
            std::fprintf(file, "%lld\n", passed);
            std::fclose(file);
        }
    }
    // With only a count file asked for, killAt is 0 while passed starts at 1, so this never
    // matches.
    if (passed == s.killAt) {
        std::raise(SIGKILL);
    }
}

namespace {

// Holds the process at the first point the test asked for (`asked`), until the test
// removes the pause file.
void pauseIf(bool asked) {
    static bool paused = false;
    const KillSettings& s = settings();
    if (paused || !asked) {
        return;
    }
    // Set before the wait, so the process pauses at most once however often the name comes back.
    paused = true;
    if (std::FILE* file = std::fopen(s.pauseFile.c_str(), "w")) {
        std::fclose(file);
    }
    // If the file could not be created, it is absent here and the loop ends at once.
    while (::access(s.pauseFile.c_str(), F_OK) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

void KillPoint(const char* moment) {
    KillPoint();
    const KillSettings& s = settings();
    if (!s.killAtMoment.empty() && s.killAtMoment == moment) {
        std::raise(SIGKILL);
    }
    pauseIf(!s.pauseAt.empty() && s.pauseAt == moment);
}

void LogLinePoint(const QString& line) {
    KillPoint();
    const KillSettings& s = settings();
    pauseIf(!s.pauseAt.empty() && line.contains(QString::fromStdString(s.pauseAt)));
}
