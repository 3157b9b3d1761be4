// Start-up of the interactive program with many syncs configured: from the process's start
// to its main window shown (offscreen), with BENCH_SYNCS syncs in the configuration and the
// login left for later, as an operator who starts without logging in sees it.
//
//   CORVANE_SITE_DIR=<running site> bench_startup_window
// Environment: BENCH_SYNCS (1000), BENCH_RUNS (5).
//
// Each timed start is this program started again in its start mode, which does what the
// program's own entry does up to the event loop and reports when the window is exposed.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "bench/support/bench_home.h"
#include "bench/support/bench_syncs.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/regional_settings.h"
#include "corvane/shell/startup.h"
#include "platform/instances/instances.h"
#include "platform/locale/locale.h"
#include "platform/settings/settings.h"

namespace {

const char kStartMode[] = "--start";
const char kShown[] = "shown";

int setting(const char* name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

QWidget* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("frmMain")) {
            return widget;
        }
    }
    return nullptr;
}

// The start mode: the program's start-up, then "shown" on the standard output as soon as
// the main window is on the screen.
int start(int argc, char** argv) {
    platform::locale::useProcessLocale(ProgramLocaleName());
    platform::instances::provideRuntimeFolder();
    QApplication app(argc, argv);
    if (Main({}) >= 0) {
        return 1;
    }
    QWidget* window = mainWindow();
    if (window == nullptr) {
        return 1;
    }
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    std::printf("%s\n", kShown);
    std::fflush(stdout);
    EndProgram();
    return 0;
}

// Seconds from this program's start in its start mode to the main window shown.
double timedStart(const QString& self) {
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardOutput);
    QElapsedTimer timer;
    timer.start();
    program.start(self, {QString::fromLatin1(kStartMode)});
    double seconds = -1;
    while (seconds < 0 && program.waitForReadyRead(60000)) {
        while (program.canReadLine()) {
            if (program.readLine().trimmed() == kShown) {
                seconds = timer.nsecsElapsed() / 1e9;
            }
        }
    }
    program.waitForFinished(60000);
    if (seconds < 0) {
        bench::fail(QStringLiteral("the main window was never shown: ") +
                    QString::fromLocal8Bit(program.readAllStandardError()));
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kStartMode) == 0) {
        return start(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int syncs = setting("BENCH_SYNCS", 1000);
    const int runs = setting("BENCH_RUNS", 5);

    bench::BenchHome home(QStringLiteral("bench_startup_window"));
    bench::addSource(home);
    bench::addSyncs(home, 1, syncs);
    // No login window and no compaction question: the window comes up at once.
    platform::saveSetting(AppTitle(), QStringLiteral("Startup"), QStringLiteral("login"),
                          QStringLiteral("n"));
    gcnnLocale->Close();

    const QString self = QCoreApplication::applicationFilePath();
    timedStart(self);  // the first start brings the configuration to its current shape
    std::vector<double> seconds;
    for (int round = 0; round < runs; ++round) {
        seconds.push_back(timedStart(self));
    }
    const double median = bench::median(seconds);
    std::printf("RESULT startup_window_many_syncs %.3f\n", median);
    std::printf("main window shown: median %.2f s with %d syncs (%d starts)\n", median, syncs,
                runs);
    return 0;
}
