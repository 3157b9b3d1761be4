#include "corvane/shared/kill_point.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct KillSettings {
    long long killAt = 0;
    std::string countFile;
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
    if (!s.countFile.empty()) {
        if (std::FILE* file = std::fopen(s.countFile.c_str(), "w")) {
            std::fprintf(file, "%lld\n", passed);
            std::fclose(file);
        }
    }
    if (passed == s.killAt) {
        std::raise(SIGKILL);
    }
}
