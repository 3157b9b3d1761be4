#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "script_runner.h"

// A script can neither exhaust the stack nor hold its caller for ever: too deep a text is
// refused where it is parsed, too deep an evaluation fails as the script's error, and a call
// past its time limit ends, each naming the line.
namespace {

using platform::vbscript::Context;
using platform::vbscript::Script;
using platform::vbscript::ScriptError;

// `inner` wrapped `times` times in `open` ... `close`.
QString Nested(const char* open, const QString& inner, const char* close, int times) {
    return QString::fromLatin1(open).repeated(times) + inner +
           QString::fromLatin1(close).repeated(times);
}

TEST(ScriptLimits, TooDeepATextIsAParseErrorOnItsLine) {
    struct Case {
        const char* what;
        QString script;
        int line;
    };
    const QString operands = QStringLiteral("1") + QStringLiteral(" + 1").repeated(5000);
    const QString blocks = Nested("If x Then\n", QStringLiteral("y = 1\n"), "End If\n", 4000);
    const Case cases[] = {
        {"parentheses", QStringLiteral("x = 1\nx = ") + Nested("(", QStringLiteral("1"), ")", 4000),
         2},
        {"signs", QStringLiteral("\n\nx = ") + QStringLiteral("- ").repeated(100000) + "1", 3},
        {"Not", QStringLiteral("x = ") + QStringLiteral("Not ").repeated(100000) + "1", 1},
        {"calls", QStringLiteral("\nx = ") + Nested("Abs(", QStringLiteral("1"), ")", 4000), 2},
        {"a long chain", QStringLiteral("x = 0\n\n\nx = ") + operands, 4},
        {"blocks", QStringLiteral("Function Main()\n") + blocks + QStringLiteral("End Function"),
         0},
        {"one-line Ifs",
         QStringLiteral("x = 1\n") + QStringLiteral("If x Then ").repeated(4000) +
             QStringLiteral("y = 1"),
         2},
    };
    for (const Case& c : cases) {
        ScriptError error;
        EXPECT_FALSE(Script::parse(c.script, error)) << c.what;
        EXPECT_EQ(error.number, 28) << c.what;
        EXPECT_TRUE(error.message.startsWith(QStringLiteral("Out of stack space")))
            << c.what << ": " << error.message.toStdString();
        if (c.line > 0) {
            EXPECT_EQ(error.line, c.line) << c.what;
        } else {
            EXPECT_GT(error.line, 200) << c.what;
        }
    }
    // Nesting a person writes stays well within the limits.
    ScriptError error;
    EXPECT_TRUE(Script::parse(
        QStringLiteral("x = ") +
            Nested("(", QStringLiteral("1") + QStringLiteral(" + 1").repeated(400), ")", 100),
        error))
        << error.message.toStdString();
}

TEST(ScriptLimits, RecursionOverTallExpressionsEndsAsOutOfStackSpace) {
    // Each level recurses from the bottom of a chain of 900 additions, all of them waiting.
    const QString tall = QStringLiteral("Deep(n + 1)") + QStringLiteral(" + 0").repeated(900);
    EXPECT_EQ(vbscript_test::runMain(QStringLiteral("Function Deep(n)\n  Deep = ") + tall +
                                     QStringLiteral("\nEnd Function\nFunction Main()\n  Main = "
                                                    "Deep(1)\nEnd Function"))
                  .toStdString(),
              "error 28 2:3");
}

TEST(ScriptLimits, ACallPastItsTimeLimitEndsEvenUnderOnErrorResumeNext) {
    const char* scripts[] = {
        "Function Main()\n  Do\n    x = x + 1\n  Loop\nEnd Function",
        "Function Main()\n  On Error Resume Next\n  Do While True\n    x = 1 / 0\n  Loop\n"
        "End Function",
        "Function Again(n)\n  Again = Again(n) + Again(n)\nEnd Function\nFunction Main()\n"
        "  On Error Resume Next\n  For i = 1 To 2\n    i = 1\n    x = Again(1)\n  Next\n"
        "End Function",
    };
    for (const char* text : scripts) {
        ScriptError error;
        auto script = Script::parse(QString::fromLatin1(text), error);
        ASSERT_TRUE(script) << error.message.toStdString();
        Context context;
        context.setTimeLimit(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        script->call(QStringLiteral("Main"), context, error);
        EXPECT_LT(clock.elapsed(), 5000) << text;
        EXPECT_TRUE(error.timedOut) << text << ": " << error.message.toStdString();
        EXPECT_GE(error.line, 1) << text;
        // Each call has the whole limit again.
        clock.restart();
        error = {};
        script->call(QStringLiteral("Main"), context, error);
        EXPECT_TRUE(error.timedOut) << text;
        EXPECT_GE(clock.elapsed(), 250) << text;
    }
    // Without a limit a finite loop runs to its end.
    EXPECT_EQ(vbscript_test::runMain(
                  QStringLiteral("Function Main()\n  For i = 1 To 100000\n    x = x + 1\n"
                                 "  Next\n  Main = x\nEnd Function"))
                  .toStdString(),
              "100000");
}

}  // namespace
