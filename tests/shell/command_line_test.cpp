/*
 * Follows a command line from its text to the program's exit code. parseCommandLine sorts a line
 * into job, compaction or usage and notes a fault or an unknown option; other functions word the
 * usage and the fault lines; the built program is then started as a process of its own to see what
 * reaches its standard error. The last tests check the report and the line for a run that is
 * refused because five are already working. The texts follow the global gstrLanguage, so the tests
 * that switch it put Italian back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/command_line.h"
#include "corvane/shell/startup.h"
#include "platform/appfolder/appfolder.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/scratch.h"

namespace {

using Outcome = ParsedCommandLine::Outcome;
using Fault = ParsedCommandLine::Fault;

struct Case {
    const char* line;
    Outcome outcome;
    const char* profile;
    const char* type;
    bool trace;
    // Rows that leave this out still assert it: "Orders", with no slash at all, must give the
    // usage without a fault.
    Fault fault = Fault::None;
};

TEST(CommandLine, ReadsJobsCompactionAndRefusesTheRest) {
    // Either slash separates the parts. Blanks around the name are dropped, and the type is cut to
    // its first letter with its case kept, so "sync" gives "s" and "S" stays "S". A separator
    // after the type turns the trace on, even with nothing behind it. The word compact is a
    // command only when no type follows: "\compact\s" is a job named compact.
    const Case cases[] = {
        {"\\Orders\\s", Outcome::Job, "Orders", "s", false},
        {"/Orders/s", Outcome::Job, "Orders", "s", false},
        {"/Orders/S", Outcome::Job, "Orders", "S", false},
        {"\\ Orders \\s", Outcome::Job, "Orders", "s", false},
        {"\\Orders\\sync", Outcome::Job, "Orders", "s", false},
        {"\\Orders\\s\\", Outcome::Job, "Orders", "s", true},
        {"\\Web\\c\\trace", Outcome::Job, "Web", "c", true},
        {"\\Web\\C", Outcome::Job, "Web", "C", false},
        {"\\articles\\g", Outcome::Job, "articles", "g", false},
        {"\\Profilo uno\\n", Outcome::Job, "Profilo uno", "n", false},
        {"\\compact\\s", Outcome::Job, "compact", "s", false},
        {"\\compact", Outcome::Compact, "", "compact", false},
        {"\\COMPACT", Outcome::Compact, "", "compact", false},
        {"\\ compact ", Outcome::Compact, "", "compact", false},
        {"Orders", Outcome::Usage, "", "", false},
        {"\\Orders", Outcome::Usage, "", "", false, Fault::NoType},
        {"\\Orders\\", Outcome::Usage, "", "", false, Fault::NoType},
        {"/Orders/", Outcome::Usage, "", "", false, Fault::NoType},
        {"/s", Outcome::Usage, "", "", false, Fault::NoType},
        {"/Orders//", Outcome::Usage, "", "", false, Fault::NoType},
        {"\\Orders\\ s", Outcome::Usage, "", "", false},
        {"\\Orders\\x", Outcome::Usage, "", "", false},
        // A word after the job is no part of it: the job does not run.
        {"/Articoli/s extra", Outcome::Usage, "", "", false},
        {"\\Orders\\sync extra", Outcome::Usage, "", "", false},
        {"\\Web\\c extra\\trace", Outcome::Usage, "", "", false},
        {"\\Web\\c \\trace", Outcome::Job, "Web", "c", true},
        {"\\Web\\c\\trace extra", Outcome::Job, "Web", "c", true},
        // A job line whose name was left out, or is blanks, names no job.
        {"\\\\s", Outcome::Usage, "", "", false, Fault::NoName},
        {"//s", Outcome::Usage, "", "", false, Fault::NoName},
        {"///s", Outcome::Usage, "", "", false, Fault::NoName},
        {"//", Outcome::Usage, "", "", false, Fault::NoName},
        {"/", Outcome::Usage, "", "", false, Fault::NoName},
        {"\\\\\\\\s", Outcome::Usage, "", "", false, Fault::NoName},
        {"/ /s", Outcome::Usage, "", "", false, Fault::NoName},
        {"/ \t /s", Outcome::Usage, "", "", false, Fault::NoName},
        {"//s/", Outcome::Usage, "", "", false, Fault::NoName},
        {"//s/trace", Outcome::Usage, "", "", false, Fault::NoName},
        // A word before the job is no part of it either.
        {"extra /Articoli/s", Outcome::Usage, "", "", false},
        {"extra \\compact", Outcome::Usage, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedCommandLine parsed = parseCommandLine(QString::fromUtf8(c.line));
        EXPECT_EQ(parsed.outcome, c.outcome);
        EXPECT_EQ(parsed.profile, QString::fromUtf8(c.profile));
        EXPECT_EQ(parsed.type, QString::fromUtf8(c.type));
        EXPECT_EQ(parsed.trace, c.trace);
        // The name is checked before the type, so "//", which lacks both, reports NoName. "/s" has
        // a single part, which is taken as the name, and reports NoType.
        EXPECT_EQ(parsed.fault, c.fault);
    }
}

// A word written as an option that is none of the program's, before the job or after it, is
// named; the profile's own words are not options, whatever they begin with.
TEST(CommandLine, NamesAnOptionItDoesNotKnow) {
    // The second text is the option expected in unknownOption, empty when there is none to name.
    // "--help" gives an empty one because the program knows it, and "-2026" because it stands
    // between the slashes.
    const std::pair<const char*, const char*> cases[] = {
        {"--allow-deletion /Offerte/s", "--allow-deletion"},
        {"--allow-deletion \\X\\s", "--allow-deletion"},
        {"-f /Documenti/c", "-f"},
        {"/Offerte/s --allow-deletion", "--allow-deletion"},
        {"/Offerte/s/ -v", "-v"},
        {"--allow-deletion", "--allow-deletion"},
        {"--allow-deletion \\compact", "--allow-deletion"},
        {"/Listino - 2026/s", ""},
        {"/Listino -2026/s", ""},
        {"--help /Offerte/s", ""},
        {"/Offerte/s", ""},
    };
    for (const auto& [line, option] : cases) {
        SCOPED_TRACE(line);
        const ParsedCommandLine parsed = parseCommandLine(QString::fromUtf8(line));
        EXPECT_EQ(parsed.unknownOption, QString::fromUtf8(option));
        // Rows without an unknown option may end in different ways, so the outcome is asserted
        // only for the others. There the option must stop the run even beside a well-formed job
        // such as "/Offerte/s".
        if (*option != '\0') {
            EXPECT_EQ(parsed.outcome, Outcome::Usage);
        }
    }
    // The dash and the blanks inside the name must come through unchanged.
    EXPECT_EQ(parseCommandLine(QStringLiteral("/Listino - 2026/s")).profile,
              QStringLiteral("Listino - 2026"));
}

TEST(CommandLine, UsageNamesTheProgramAsItIsCalledHere) {
    const QString usage = UsageText();
    EXPECT_TRUE(usage.contains(QStringLiteral("corvane /compact"))) << usage.toStdString();
    EXPECT_FALSE(usage.contains(QStringLiteral(".exe"))) << usage.toStdString();
    // A job that must let its deletions through finds how in the usage.
    EXPECT_TRUE(usage.contains(QStringLiteral("corvane --allow-deletions /")))
        << usage.toStdString();
}

// The usage writes the jobs as the README does, with "/", in either language, and the README
// names every job the usage names, the compaction too.
class UsageBesideTheReadme : public ConfigurationTest {
  protected:
    // The test ends with the language at "english", the last value of its loop. The variable is
    // global to the process, so later tests that expect Italian texts would fail without this.
    void TearDown() override {
        gstrLanguage = QStringLiteral("italian");
        ConfigurationTest::TearDown();
    }
};

TEST_F(UsageBesideTheReadme, JobsAreWrittenTheSameWay) {
    QFile file(qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/README.md"));
    // Stops here when the README cannot be read; otherwise each job below would be reported as
    // missing from it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    for (const char* job : {"corvane /NAME/s", "corvane /NAME/c", "corvane /MODULE/g",
                            "corvane /PROFILE/n", "corvane /compact"}) {
        EXPECT_TRUE(readme.contains(QLatin1String(job))) << job;
    }
    for (const char* language : {"italian", "english"}) {
        SCOPED_TRACE(language);
        gstrLanguage = QLatin1String(language);
        const QString usage = UsageText();
        // The blank before "/s" keeps it from matching inside "corvane /NAME/s", so these texts
        // look for the explanation of each type and not for the example line. The type n is
        // preceded by a tab instead.
        for (const char* written : {" /s ", " /c ", " /g ", "\t/n ", "corvane /compact"}) {
            EXPECT_TRUE(usage.contains(QLatin1String(written)))
                << written << " in " << usage.toStdString();
        }
        // The parser accepts backslashes too, but the usage shows a single way of writing a job.
        EXPECT_FALSE(usage.contains(QLatin1Char('\\'))) << usage.toStdString();
    }
}

// A job whose text is lost (an unset variable in a cron line) is a usage error: the
// interactive program would wait for an operator nobody is there to be. So is a misspelt
// option, which the usage names before it shows the options there are, and a job line that
// lacks its name or its type, which a line before the usage quotes. None of them adds a file
// to the application folder, empty or configured.
TEST(CommandLine, AnEmptyOrBlankJobOrAMisspeltOptionIsAUsageError) {
    // A folder of its own, handed to the program through CORVANE_HOME, so that the entries counted
    // below are the program's alone.
    const QString home = scratchPath(QStringLiteral("empty-job/corvane"));
    const QString noName =
        QStringLiteral("manca il nome del lavoro: un lavoro si scrive /NOME/TIPO");
    const QString noType = QStringLiteral("manca il tipo del lavoro dopo il suo nome");
    // Each row pairs the arguments with a text that standard error must contain. A null text is
    // contained in any other, so the first three rows check only the exit code, the usage and the
    // folder. Several arguments are read as one line joined by blanks: "/" and "/s" are quoted
    // back as "/ /s".
    const std::pair<QStringList, QString> cases[] = {
        {QStringList{QString()}, QString()},
        {QStringList{QStringLiteral("  ")}, QString()},
        {QStringList{QString(), QString()}, QString()},
        {QStringList{QStringLiteral("--allow-deletion"), QStringLiteral("/X/s")},
         QStringLiteral("Opzione sconosciuta: --allow-deletion (le opzioni del programma sono "
                        "--allow-deletions, --help e -h)")},
        {QStringList{QStringLiteral("//s")},
         QStringLiteral("Nella riga di comando \"//s\" ") + noName},
        {QStringList{QStringLiteral("/s")},
         QStringLiteral("Nella riga di comando \"/s\" ") + noType},
        {QStringList{QStringLiteral("///s")}, noName},
        {QStringList{QStringLiteral("//")}, noName},
        {QStringList{QStringLiteral("\\\\s")}, noName},
        {QStringList{QStringLiteral("\\\\\\\\s")}, noName},
        {QStringList{QStringLiteral("/"), QStringLiteral("/s")},
         QStringLiteral("Nella riga di comando \"/ /s\" ") + noName},
        {QStringList{QStringLiteral("/   /s")}, noName},
        {QStringList{QStringLiteral("/Articoli/")}, noType},
    };
    // The 13 rows run once in an empty folder and once beside a configuration database, which
    // makes 26 starts of the program.
    for (const bool configured : {false, true}) {
        for (const auto& [arguments, named] : cases) {
            SCOPED_TRACE(arguments.join(u'|').toStdString() +
                         (configured ? " in a configured folder" : " in an empty folder"));
            // Built anew for each start: a file left by one run would otherwise be part of
            // `before` in the next and go unnoticed.
            QDir(home).removeRecursively();
            QDir().mkpath(home);
            if (configured) {
                ASSERT_TRUE(SaveResourceToFile(home + QStringLiteral("/Locale.mdb")));
            }
            const QDir folder(home);
            // Hidden entries and folders count as well, so a dot file left by the program would
            // also fail the comparison.
            const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
            const QStringList before = folder.entryList(entries);
            QProcess program;
            // The child gets a changed copy of the environment, and this process keeps its own
            // CORVANE_HOME. The offscreen platform lets Qt start without a display.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("CORVANE_HOME"), home);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            program.setProcessEnvironment(env);
            program.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                          arguments);
            // A program that waits for an operator would never end, so the wait has a limit of 20
            // seconds.
            const bool ended = program.waitForFinished(20000);
            if (!ended) {
                // The child is ended and waited for before the assertion below leaves the test, so
                // that no process outlives its QProcess object.
                program.kill();
                program.waitForFinished();
            }
            ASSERT_TRUE(ended) << "the program did not end by itself";
            EXPECT_EQ(program.exitCode(), kExitUsage);
            const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
            EXPECT_TRUE(errors.contains(QStringLiteral("corvane /compact")))
                << errors.toStdString();
            // The texts in the table are Italian, the language used when no setting says
            // otherwise.
            EXPECT_TRUE(errors.contains(named)) << errors.toStdString();
            EXPECT_FALSE(errors.contains(QStringLiteral("Invalid procedure call")))
                << errors.toStdString();
            EXPECT_EQ(folder.entryList(entries), before);
        }
    }
}

// The lines that say what a job line lacks, in either language.
class JobFaultLines : public ConfigurationTest {
  protected:
    // Puts the language back for the tests that follow, since the test body leaves it at English.
    void TearDown() override {
        gstrLanguage = QStringLiteral("italian");
        ConfigurationTest::TearDown();
    }
};

TEST_F(JobFaultLines, SayWhatTheLineLacksInTheSettingsLanguage) {
    gstrLanguage = QStringLiteral("english");
    // The blanks around " //s " are dropped before the line is quoted, so the message shows "//s".
    EXPECT_EQ(JobFaultLine(Fault::NoName, QStringLiteral(" //s ")),
              QStringLiteral("The command line \"//s\" lacks the job's name: a job is written "
                             "/NAME/TYPE (for example corvane /Articoli/s); the job was not "
                             "started."));
    // Unlike the line for a missing name, this one also lists the letters a type can be.
    EXPECT_EQ(JobFaultLine(Fault::NoType, QStringLiteral("/s")),
              QStringLiteral("The command line \"/s\" lacks the job's type after its name: a job "
                             "is written /NAME/TYPE, the type being s, c, g or n (for example "
                             "corvane /Articoli/s); the job was not started."));
}

TEST(CommandLine, RefusedRunReportNamesTheJob) {
    // This form of the report keeps CR LF line ends, with seven of them before the first words;
    // the file checked in the next test has a single LF for each.
    const QString report = CannotRunReport(QStringLiteral("Orders"), QStringLiteral("s"));
    EXPECT_TRUE(
        report.startsWith(QStringLiteral("\r\n").repeated(7) + QStringLiteral("Sync:Orders")));
    EXPECT_TRUE(report.endsWith(
        QStringLiteral("Type:s\r\nCorvane said:\r\nI cannot run more than 5 synchronizations in "
                       "the same time.")));
}

TEST(CommandLine, RefusedRunReportFileHasLineFeedsForPeopleOnThisSystem) {
    // ICannotRun takes no arguments and reads the job from these two globals. The accented letter
    // is there to check the encoding: it must reach the file as the two UTF-8 bytes C3 B9.
    gstrProfile = QStringLiteral("Ordini più");
    gstrRunType = QStringLiteral("s");
    ASSERT_TRUE(ICannotRun());
    QFile file(platform::appFile(QStringLiteral("Attenzione.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read without the Text flag and compared as bytes, so that neither a CR nor another encoding
    // can slip through a conversion.
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, QByteArray("\n\n\n\n\n\n\nSync:Ordini pi\xc3\xb9 cannot run.\nType:s\nCorvane "
                                "said:\nI cannot run more than 5 synchronizations in the same "
                                "time."));
    // Both globals outlive the test, and a later one would otherwise start with this job's name
    // and type.
    gstrProfile.clear();
    gstrRunType.clear();
}

// The refused run's line (log and standard error) is in the settings' language: Italian by
// default, English after the switch.
class RefusedRunLine : public ConfigurationTest {};

TEST_F(RefusedRunLine, IsInTheSettingsLanguage) {
    // No language is set before this call, so it also checks that Italian is the default.
    EXPECT_EQ(CannotRunLine(QStringLiteral("Articoli6"), QStringLiteral("s")),
              QStringLiteral("Sync:Articoli6 non può partire (tipo s): sono già in corso 5 "
                             "esecuzioni non presidiate in questa cartella dell'applicazione (le "
                             "sync cartelle non contano); riprovare più tardi."));
    gstrLanguage = QStringLiteral("english");
    // The text is kept in a variable so that the language can go back to Italian before it is
    // compared; this fixture has no TearDown of its own to do it.
    const QString english = CannotRunLine(QStringLiteral("Articoli6"), QStringLiteral("s"));
    gstrLanguage = QStringLiteral("italian");
    EXPECT_EQ(english, QStringLiteral("Sync:Articoli6 cannot run (type s): five unattended runs "
                                      "are already working in this application folder (folder "
                                      "syncs are not counted); try again later."));
}

}  // namespace
