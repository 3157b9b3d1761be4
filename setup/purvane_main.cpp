// purvane: run by the uninstallation to remove Corvane's per-user settings. The
// uninstallation gives it no command line and reads nothing from it. A person who runs it by
// hand may ask for its usage first, which removes nothing; at a terminal it says what it
// removes before it does.
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "setup/helper_texts.h"
#include "setup/settings_removal.h"

namespace {

constexpr int kExitNothingRemoved = 1;
constexpr int kExitUsage = 2;

void print(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QStringList words = QCoreApplication::arguments().mid(1);
    for (const QString& word : words) {
        if (setup::IsHelpWord(word)) {
            print(stdout, setup::PurvaneUsage());
            return 0;
        }
    }
    // Any other word is passed over, as the uninstallation's own would be; one that looks like
    // an option was meant as one, and the settings are not the price of a typing error.
    for (const QString& word : words) {
        if (word.startsWith(QLatin1Char('-'))) {
            print(stderr, setup::PurvaneUnknownOption(word) + QLatin1Char('\n') +
                              setup::PurvaneUsage());
            return kExitUsage;
        }
    }
    // The settings go only from the user's own plain file; whatever else stands in its place
    // is left as found, and said.
    const setup::SettingsFileKind found = setup::CorvaneSettingsFileKind();
    if (found == setup::SettingsFileKind::Link || found == setup::SettingsFileKind::NotAFile ||
        found == setup::SettingsFileKind::OtherOwner) {
        print(stderr, setup::PurvaneNothingRemoved({found, {}}));
        return kExitNothingRemoved;
    }
    if (isatty(STDERR_FILENO) != 0) {
        print(stderr, setup::PurvaneAnnouncement());
    }
    if (const setup::SettingsRemoval removal = setup::RemoveCorvaneSettings(); !removal.done()) {
        print(stderr, setup::PurvaneNothingRemoved(removal));
        return kExitNothingRemoved;
    }
    return 0;
}
