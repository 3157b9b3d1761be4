#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "corvane/shell/regional_settings.h"
#include "corvane/shell/startup.h"
#include "tests/support/scratch.h"

namespace {

RegionalValues italian() {
    return {QStringLiteral(","), 2,
            QStringLiteral(","), QStringLiteral("."),
            QStringLiteral("."), QStringLiteral("dd/MM/yyyy")};
}

TEST(RegionalSettings, FirstUnsuitableValueNamesTheMessage) {
    struct Case {
        const char* name;
        void (*change)(RegionalValues&);
        const char* key;
    };
    const Case cases[] = {
        {"italian", [](RegionalValues&) {}, ""},
        {"gg/MM/aaaa", [](RegionalValues& v) { v.shortDateFormat = QStringLiteral("gg/MM/aaaa"); },
         ""},
        {"dd/MM/yy", [](RegionalValues& v) { v.shortDateFormat = QStringLiteral("dd/MM/yy"); }, ""},
        {"no currency decimals",
         [](RegionalValues& v) {
             v.currencyDecimalSeparator.clear();
             v.currencyDecimals = 0;
         },
         ""},
        {"decimal dot",
         [](RegionalValues& v) {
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

TEST(RegionalSettings, ItalianProcessLocalePasses) {
    // The tests run under it_IT.UTF-8.
    EXPECT_EQ(FirstFailingRegionalTest(ReadRegionalValues()), QString());
}

int runProgram(const QString& locale, QString* errorOutput) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("CORVANE_HOME"), scratchPath(QStringLiteral("program-") + locale));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                  {QStringLiteral("/Orders/s")});
    EXPECT_TRUE(program.waitForFinished(60000));
    *errorOutput = QString::fromLocal8Bit(program.readAllStandardError());
    return program.exitCode();
}

TEST(RegionalSettings, ProgramUnderCLocaleEndsWithTheMessageAndFailureStatus) {
    QString errors;
    EXPECT_EQ(runProgram(QStringLiteral("C"), &errors), kExitRegional);
    EXPECT_TRUE(errors.contains(QStringLiteral("deve essere , (virgola)"))) << errors.toStdString();
}

TEST(RegionalSettings, ProgramUnderItalianLocaleGetsPastTheCheck) {
    QString errors;
    EXPECT_NE(runProgram(QStringLiteral("it_IT.UTF-8"), &errors), kExitRegional);
    EXPECT_FALSE(errors.contains(QStringLiteral("(virgola)")));
}

}  // namespace
