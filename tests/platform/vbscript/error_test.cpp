/*
 * Checks how the interpreter reports faults, both while parsing and while running. A parse fault
 * yields no script and fills a ScriptError with line, column and message. Most runtime faults are
 * checked through the text that vbscript_test::runMain gives for them, which holds only number and
 * position; the last two tests call the script themselves in order to read the message.
 */
#include <gtest/gtest.h>

#include "script_runner.h"

// Faults: where they are (line and column from 1) and what they are.
namespace {

using platform::vbscript::Context;
using platform::vbscript::Script;
using platform::vbscript::ScriptError;

TEST(ScriptErrors, ParseErrorsGiveLineColumnAndMessage) {
    struct Case {
        const char* script;
        int line;
        int column;
        // Compared whole, so any change of wording in the parser's messages has to be made here
        // too.
        const char* message;
    };
    const Case cases[] = {
        {"Function Main()\n  Main = 1 +\nEnd Function", 2, 13, "Expected expression"},
        {"Function Main()\n  If x Then\n    y = 1\nEnd Function", 4, 1, "Expected 'End If'"},
        {"x = \"abc\ny = 1", 1, 5, "Unterminated string constant"},
        {"x = 1 $ 2", 1, 7, "Invalid character"},
        {"For i = 1 10\nNext", 1, 11, "Expected 'To'"},
        {"Function Main()\nDim a b\nEnd Function", 2, 7, "Expected end of statement"},
        {"Sub A()\nEnd Sub\nSub A()\nEnd Sub", 3, 1, "Name redefined"},
        {"Do\n  x = 1\n", 3, 1, "Expected 'Loop'"},
        {"Function Main()\n  Main = (1 + 2\nEnd Function", 2, 16, "Expected ')'"},
        {"Function Main()\n  Sub Inner()\n  End Sub\nEnd Function", 2, 3, "Expected statement"},
        {"If x Then y = 1 Else\nSelect x\nEnd Select", 2, 8, "Expected 'Case'"},
        {"Dim 1x", 1, 5, "Expected identifier"},
        {"Function Main()\n  Main = DTSSource(<<source>>)\nEnd Function", 2, 20,
         "Expected expression"},
    };
    for (const Case& c : cases) {
        // A new object for each row, so a position or message left by an earlier row cannot
        // satisfy a later one.
        ScriptError error;
        EXPECT_FALSE(Script::parse(QString::fromUtf8(c.script), error)) << c.script;
        EXPECT_EQ(error.line, c.line) << c.script;
        EXPECT_EQ(error.column, c.column) << c.script;
        EXPECT_EQ(error.message.toStdString(), c.message) << c.script;
    }
}

// The position is the start of the failing statement, not of the operator: a / 0 inside "  Main =
// a / 0" gives 4:3. The innermost statement counts, so the CreateObject row points into the If
// body at 3:5, and a fault in Inner is placed in Inner and not at the call in Main. A wrong number
// of arguments is the caller's fault and is placed at the call. Module-level statements are
// covered as well, at 2:1.
TEST(ScriptErrors, RuntimeErrorsGiveTheFailingStatement) {
    struct Case {
        const char* script;
        const char* expected;  // "error number line:column"
    };
    // Bounds are inclusive from 0, so Dim a(1) has no element 2 and gives error 9. ReDim a(100000,
    // 100000) would need 100001 squared, about ten thousand million elements, and must end as
    // error 7.
    const Case cases[] = {
        {"Function Main()\n  Dim a\n  a = 1\n  Main = a / 0\nEnd Function", "error 11 4:3"},
        {"Function Main()\n  Main = CInt(\"x\")\nEnd Function", "error 13 2:3"},
        {"Function Main()\n  x = 1\n  Main = Undefined(x)\nEnd Function", "error 13 3:3"},
        {"Function Main()\n  Dim a(1)\n  a(2) = 0\nEnd Function", "error 9 3:3"},
        {"Option Explicit\nFunction Main()\n  Dim a\n  a = 1\n  b = 2\nEnd Function",
         "error 500 5:3"},
        {"Sub Inner()\n  x = Null + CLng(Null)\nEnd Sub\nFunction Main()\n  Inner\nEnd Function",
         "error 94 2:3"},
        {"Function Two(a, b)\nEnd Function\nFunction Main()\n  Main = Two(1)\nEnd Function",
         "error 450 4:3"},
        {"Function Main()\n  If True Then\n    Set fso = "
         "CreateObject(\"Scripting.FileSystemObject\")\n  End If\nEnd Function",
         "error 429 3:5"},
        {"Function Main()\n  Err.Raise 513\nEnd Function", "error 513 2:3"},
        {"Function Main()\n  Dim a(1)\n  ReDim a(3)\nEnd Function", "error 10 3:3"},
        {"Dim a\na = 1 / 0\nFunction Main()\nEnd Function", "error 11 2:1"},
        {"Function Deep(n)\n  Deep = Deep(n + 1)\nEnd Function\nFunction Main()\n  Main = "
         "Deep(1)\nEnd Function",
         "error 28 2:3"},
        {"Function Main()\n  ReDim a(100000, 100000)\nEnd Function", "error 7 2:3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vbscript_test::runMain(QString::fromUtf8(c.script)).toStdString(), c.expected)
            << c.script;
    }
}

// Calls the script directly because the message is what matters here: it has to name the class
// that was asked for and say why it failed.
TEST(ScriptErrors, CreateObjectSaysThereAreNoObjects) {
    ScriptError error;
    auto script = Script::parse(
        QStringLiteral(
            "Function Main()\n  Set x = CreateObject(\"ADODB.Connection\")\nEnd Function"),
        error);
    ASSERT_TRUE(script);
    Context context;
    // The returned value is dropped, as the outcome of this call is read from error.
    script->call(QStringLiteral("Main"), context, error);
    EXPECT_EQ(error.number, 429);
    EXPECT_TRUE(error.message.contains(QLatin1String("ADODB.Connection")))
        << error.message.toStdString();
    EXPECT_TRUE(error.message.contains(QLatin1String("no objects"))) << error.message.toStdString();
}

// A missing procedure is no parse error, since the name is looked up only when call runs.
TEST(ScriptErrors, CallingAProcedureTheScriptLacks) {
    ScriptError error;
    auto script = Script::parse(QStringLiteral("Function Main()\nEnd Function"), error);
    ASSERT_TRUE(script);
    Context context;
    // The caller gets an invalid QVariant and a filled error together, and the message carries the
    // name that was asked for.
    EXPECT_FALSE(script->call(QStringLiteral("Transform"), context, error).isValid());
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(error.message.contains(QLatin1String("Transform")));
}

}  // namespace
