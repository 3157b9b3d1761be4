/*
 * Tests the check of regional settings from the rule itself up to the running program. The rule is
 * tried on values built in memory, then on locales given by name, and the choice of the program's
 * own locale is tested through its setting. The remaining tests start the real binary:
 * programEnvironment prepares a home folder, settings and variables, and the exit code and error
 * output of the child process are compared with what a user should get. These need
 * CORVANE_BINARY_DIR to name the folder that holds the program.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>
#include <string>
#include <vector>

#include "corvane/shared/database_templates.h"
#include "corvane/shell/regional_settings.h"
#include "corvane/shell/startup.h"
#include "platform/settings/settings.h"
#include "tests/support/scratch.h"

namespace {

// Values that pass the whole check. Each case starts from them, so the key it expects comes from
// its own change. The initializer is positional and must follow the field order of RegionalValues.
RegionalValues italian() {
    return {QStringLiteral(","), 2,
            QStringLiteral(","), QStringLiteral("."),
            QStringLiteral("."), QStringLiteral("dd/MM/yyyy")};
}

TEST(RegionalSettings, FirstUnsuitableValueNamesTheMessage) {
    struct Case {
        const char* name;
        // Only a lambda without captures converts to this pointer.
        void (*change)(RegionalValues&);
        // The key of the expected message, empty when the values pass.
        const char* key;
    };
    // The date cases mark the limits: the year may have two digits, as in dd/MM/yy, but d/M/yyyy
    // and dd.MM.yyyy are both refused with strmsg11.
    const Case cases[] = {
        {"italian", [](RegionalValues&) {}, ""},
        {"gg/MM/aaaa", [](RegionalValues& v) { v.shortDateFormat = QStringLiteral("gg/MM/aaaa"); },
         ""},
        {"dd/MM/yy", [](RegionalValues& v) { v.shortDateFormat = QStringLiteral("dd/MM/yy"); }, ""},
        {"no currency decimals",
         [](RegionalValues& v) {
             // An empty currency separator passes only together with 0 decimals; the later case
             // that keeps the 2 decimals expects strmsg8.
             v.currencyDecimalSeparator.clear();
             v.currencyDecimals = 0;
         },
         ""},
        {"decimal dot",
         [](RegionalValues& v) {
             // Two fields change but one key comes back: strmsg7 for the decimal separator, not
             // the strmsg9 of the grouping case.
             v.decimalSeparator = QStringLiteral(".");
             v.groupingSymbol = QStringLiteral(",");
         },
         "strmsg7"},
        {"empty currency separator with decimals",
         [](RegionalValues& v) { v.currencyDecimalSeparator.clear(); }, "strmsg8"},
        {"grouping", [](RegionalValues& v) { v.groupingSymbol = QStringLiteral(" "); }, "strmsg9"},
        {"currency grouping",
         [](RegionalValues& v) { v.currencyGroupingSymbol = QStringLiteral("'"); }, "strmsg10"},
        {"d/M/yyyy", [](RegionalValues& v) { v.shortDateFormat = QStringLiteral("d/M/yyyy"); },
         "strmsg11"},
        {"dd.MM.yyyy", [](RegionalValues& v) { v.shortDateFormat = QStringLiteral("dd.MM.yyyy"); },
         "strmsg11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegionalValues values = italian();
        c.change(values);
        EXPECT_EQ(FirstFailingRegionalTest(values), QString::fromUtf8(c.key));
    }
}

TEST(RegionalSettings, ChecksTheNamedLocaleNotTheSessions) {
    struct Case {
        const char* locale;
        QStringList says;  // empty: the check passes
    };
    // en_US.UTF-8 is refused for its decimal separator, while xx_XX.UTF-8, which does not exist,
    // must lead to instructions for installing it.
    const Case cases[] = {
        {"it_IT.UTF-8", {}},
        {"en_US.UTF-8",
         {QStringLiteral("deve essere , (virgola)"), QStringLiteral("(en_US.UTF-8)"),
          QStringLiteral("impostazione Locale della sezione Startup"),
          QStringLiteral("locale-gen")}},
        {"C.UTF-8", {QStringLiteral("deve essere , (virgola)")}},
        {"xx_XX.UTF-8",
         {QStringLiteral("xx_XX.UTF-8"), QStringLiteral("\"xx_XX.UTF-8 UTF-8\""),
          QStringLiteral("/etc/locale.gen"), QStringLiteral("locale-gen")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QString failure = RegionalCheckFailure(QByteArray(c.locale));
        // Holds both ways: a locale expected to pass must give no text, and one expected to fail
        // must give some.
        EXPECT_EQ(failure.isEmpty(), c.says.isEmpty()) << failure.toStdString();
        for (const QString& part : c.says) {
            EXPECT_TRUE(failure.contains(part)) << failure.toStdString();
        }
        // The program reports a failed job on a single line, which a line break in this text would
        // split.
        EXPECT_FALSE(failure.contains(QLatin1Char('\n')));
        // Nothing of another system's dialogs, nor its misspelling.
        EXPECT_FALSE(failure.contains(QStringLiteral("Windows"))) << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("correto"))) << failure.toStdString();
    }
}

TEST(RegionalSettings, ProgramLocaleIsItalianUnlessTheSettingsNameAnother) {
    EXPECT_EQ(ProgramLocaleName(), QByteArray("it_IT.UTF-8"));
    // The blanks around the name are deliberate: they must be gone from the result.
    platform::saveSetting(QStringLiteral("Corvane"), QStringLiteral("Startup"),
                          QStringLiteral("Locale"), QStringLiteral(" de_CH.UTF-8 "));
    EXPECT_EQ(ProgramLocaleName(), QByteArray("de_CH.UTF-8"));
    // Removed so that later tests in this process find the default again.
    platform::deleteSetting(QStringLiteral("Corvane"), QStringLiteral("Startup"),
                            QStringLiteral("Locale"));
}

struct ProgramRun {
    // -1 when the program did not end normally.
    int status = -1;
    QString errors;
};

// The program started with `commandLine` as from a session in `language` (LANG, no LC_ALL),
// without a display; `locale` in its settings when given.
QProcessEnvironment programEnvironment(const QString& home, const QString& language,
                                       const QString& locale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL would override the LANG set below, and the display variables would tie the program to
    // the desktop of whoever runs the tests.
    for (const char* name :
         {"LC_ALL", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("LANG"), language);
    env.insert(QStringLiteral("CORVANE_HOME"), home);
    // A folder with a configuration: where there is none a job ends before any check.
    QDir().mkpath(home);
    // An existing configuration is kept, since several runs may share one home.
    if (!QFile::exists(home + QStringLiteral("/Locale.mdb"))) {
        EXPECT_TRUE(SaveResourceToFile(home + QStringLiteral("/Locale.mdb")));
    }
    if (!locale.isEmpty()) {
        const QString config = home + QStringLiteral("-config");
        QDir().mkpath(config + QStringLiteral("/Corvane"));
        QFile ini(config + QStringLiteral("/Corvane/Corvane.ini"));
        // Opening for writing empties the file, so only this locale remains in it. The file closes
        // at the end of the block, before any program can read it.
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Startup]\nLocale=" + locale.toUtf8() + "\n");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    }
    return env;
}

QString programPath() {
    return qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane");
}

ProgramRun runProgram(const QString& commandLine, const QString& language,
                      const QString& locale = {}, const QString& display = {}) {
    // Runs with the same language and locale share a folder: both en_US.UTF-8 cases below use
    // program-en_US.UTF-8.
    const QString home = scratchPath(QStringLiteral("program-") + language + locale);
    QProcess program;
    QProcessEnvironment env = programEnvironment(home, language, locale);
    if (!display.isEmpty()) {
        // Has to follow programEnvironment, which removes both variables.
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    program.setProcessEnvironment(env);
    program.start(programPath(), {commandLine});
    EXPECT_TRUE(program.waitForFinished(60000));
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardError())};
}

TEST(RegionalSettings, ProgramFromAnySessionGetsPastTheCheck) {
    struct Case {
        const char* language;
        const char* display;  // with the X11 platform asked for; "" none at all
    };
    // Qt aborts a program whose X11 platform cannot reach its display, so the last case shows that
    // a job does not depend on one.
    const Case cases[] = {
        {"C", ""},
        {"en_US.UTF-8", ""},
        {"it_IT.UTF-8", ""},
        {"en_US.UTF-8", ":77"},  // a display nobody serves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.display);
        // A job the configuration does not hold: it fails after the check, for want of a
        // web login.
        const ProgramRun run =
            runProgram(QStringLiteral("/Orders/s"), QString::fromLatin1(c.language), {},
                       QString::fromLatin1(c.display));
        EXPECT_EQ(run.status, kExitFailed) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("non ha un accesso al sito")))
            << run.errors.toStdString();
        EXPECT_NE(run.status, -1) << "the program crashed: " << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains(QStringLiteral("(virgola)"))) << run.errors.toStdString();
    }
}

TEST(RegionalSettings, ProgramWhoseLocaleIsMissingSaysHowToInstallIt) {
    const ProgramRun run =
        runProgram(QStringLiteral("/Orders/s"), QStringLiteral("C"), QStringLiteral("xx_XX.UTF-8"));
    EXPECT_EQ(run.status, kExitRegional);
    const QStringList lines = run.errors.trimmed().split(QLatin1Char('\n'));
    // trimmed has dropped the final line break, so one line of output gives exactly one entry.
    ASSERT_EQ(lines.size(), 1) << run.errors.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Corvane /Orders/s non riuscito: ")))
        << run.errors.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("locale-gen"))) << run.errors.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("(log: "))) << run.errors.toStdString();
}

TEST(RegionalSettings, SixFailedStartsAtOnceLeaveSixLogs) {
    const QString home = scratchPath(QStringLiteral("six-starts"));
    // Logs of an earlier run would spoil the count below. This comes before programEnvironment,
    // which creates the folder and its configuration anew.
    QDir(home).removeRecursively();
    const QProcessEnvironment env =
        programEnvironment(home, QStringLiteral("C"), QStringLiteral("xx_XX.UTF-8"));
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int i = 0; i < 6; ++i) {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        // start does not wait for the program to end, so the six runs overlap in one home and
        // compete for log names.
        program->start(programPath(), {QStringLiteral("/Orders/s")});
        programs.push_back(std::move(program));
    }
    QStringList named;
    for (auto& program : programs) {
        ASSERT_TRUE(program->waitForFinished(60000));
        EXPECT_EQ(program->exitCode(), kExitRegional);
        // Keeps what follows "(log: " without the closing bracket and line break: "(log: a.txt)"
        // and its line break give "a.txt".
        named << QString::fromUtf8(program->readAllStandardError())
                     .section(QStringLiteral("(log: "), 1)
                     .chopped(2);  // ")\n"
    }
    const QStringList logs =
        QDir(home + QStringLiteral("/CurrentLogs")).entryList({QStringLiteral("*.txt")});
    EXPECT_EQ(logs.size(), 6) << logs.join(u' ').toStdString();
    // Two starts that named the same log would leave five names here, even with six files in the
    // folder.
    named.removeDuplicates();
    EXPECT_EQ(named.size(), 6) << named.join(u' ').toStdString();
}

}  // namespace
