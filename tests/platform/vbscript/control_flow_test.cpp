/*
 * Runs small VBScript programs through the interpreter and compares what they return with a
 * literal text. The first test is a table: a script's Main joins up a string showing which
 * branches and loop passes ran, and vbscript_test::runMain turns the outcome into the text that is
 * compared. The second test uses Script::parse and Script::call directly, because it needs one
 * parsed script to live through several calls. There the calls share the script and its context,
 * so their order decides the expected values.
 */
#include <gtest/gtest.h>

#include "script_runner.h"

// Statements: each script's Main returns a trace of what ran.
namespace {

// One row of the table, filled by position, so the order of the fields must match the order in the
// rows. Scripts spell out their \n because VBScript ends a statement at a line break, while
// adjacent C++ literals join without one.
struct FlowCase {
    const char* name;
    const char* script;
    // The bare text of Main's result, with no kind in front of it, so a number and a string that
    // read the same are equal here.
    const char* expected;
};

// The loop rows also pin the counter's value after the loop. With Step -3, i takes 10, 7 and 4,
// and Exit For at 4 leaves it there, hence "end 4". For i = 5 To 1 assigns 5 before testing the
// end, so the body runs no time but i is 5. In the row with five loops the counters finish at 3,
// 4, 11, 6 and 7, which join to "341167"; k reaches 11 because Loop While tests only after the
// first pass.
TEST(ScriptStatements, ControlFlowDeclarationsAndProcedures) {
    // Some rows turn on one fine point. In the one-line If, the statement after the colon belongs
    // to Else, so "!" appears for v = 1 alone: "a-!", "b+", "c+". Twice doubles its ByRef argument
    // on both calls, 3 to 6 to 12, while b stays 3. After 1 / 0 under Resume Next, x is still
    // Empty, so the expected text ends in a blank. In the comparison row, n = t is False since
    // both sides are variables of different kinds, whereas a written constant is converted to the
    // variable's kind.
    const FlowCase cases[] = {
        {"For with Step and Exit For",
         "Function Main()\n"
         "  For i = 10 To 1 Step -3\n"
         "    s = s & i & \",\"\n"
         "    If i < 5 Then Exit For\n"
         "  Next\n"
         "  Main = s & \"end \" & i\n"
         "End Function",
         "10,7,4,end 4"},
        {"For whose start passes the end runs no time",
         "Function Main()\n  n = 0\n  For i = 5 To 1\n    n = n + 1\n  Next i\n  Main = n & \" \" "
         "& i\nEnd Function",
         "0 5"},
        {"For Each over an array",
         "Function Main()\n  For Each x In Array(\"a\", \"b\", \"c\")\n    s = x & s\n  Next (x)\n "
         " "
         "Main = s\nEnd Function",
         "cba"},
        {"Do While, Do Until, Loop While, Loop Until, While Wend",
         "Function Main()\n"
         "  i = 0: Do While i < 3: i = i + 1: Loop\n"
         "  j = 0: Do Until j >= 4: j = j + 1: Loop\n"
         "  k = 10: Do: k = k + 1: Loop While k < 5\n"
         "  m = 0: Do\n    m = m + 2\n  Loop Until m > 5\n"
         "  n = 0: While n < 7: n = n + 1: Wend\n"
         "  Main = i & j & k & m & n\n"
         "End Function",
         "341167"},
        {"Exit Do leaves only the inner loop",
         "Function Main()\n"
         "  For i = 1 To 2\n"
         "    Do\n      c = c + 1\n      Exit Do\n    Loop\n"
         "  Next\n"
         "  Main = c\n"
         "End Function",
         "2"},
        {"If, ElseIf, Else and the one-line form",
         "Function Main()\n"
         "  For Each v In Array(1, 2, 3)\n"
         "    If v = 1 Then\n      s = s & \"a\"\n    ElseIf v = 2 Then\n      s = s & \"b\"\n    "
         "Else\n      s = s & \"c\"\n    End If\n"
         "    If v > 1 Then s = s & \"+\" Else s = s & \"-\": s = s & \"!\"\n"
         "  Next\n"
         "  Main = s\n"
         "End Function",
         "a-!b+c+"},
        {"If with a Null condition takes the Else branch",
         "Function Main()\n  If Null Then Main = \"then\" Else Main = \"else\"\nEnd Function",
         "else"},
        {"Select Case with lists and Case Else",
         "Function Main()\n"
         "  For Each v In Array(1, \"x\", 4, Null)\n"
         "    Select Case v\n"
         "      Case 1, 2\n        s = s & \"low \"\n"
         "      Case \"x\"\n        s = s & \"text \"\n"
         "      Case Else\n        s = s & \"other \"\n"
         "    End Select\n"
         "  Next\n"
         "  Main = s\n"
         "End Function",
         "low text other other "},
        {"Fixed, dynamic and two-dimensional arrays; ReDim Preserve",
         "Function Main()\n"
         "  Dim a(2), b(), g(1, 2)\n"
         "  a(0) = \"x\": a(2) = \"z\"\n"
         "  ReDim b(1): b(0) = 1: b(1) = 2\n"
         "  ReDim Preserve b(3): b(3) = 4\n"
         "  g(1, 2) = \"corner\"\n"
         "  Main = a(0) & a(2) & UBound(a) & \"|\" & b(0) & b(1) & b(3) & UBound(b) & \"|\" & g(1, "
         "2) & UBound(g, 2)\n"
         "End Function",
         "xz2|1243|corner2"},
        {"An assigned array is a copy",
         "Function Main()\n  a = Array(1, 2)\n  b = a\n  b(0) = 9\n  Main = a(0) & b(0)\nEnd "
         "Function",
         "19"},
        {"ByRef changes the caller's variable, ByVal does not",
         "Sub Twice(ByRef x, ByVal y)\n  x = x * 2\n  y = y * 2\nEnd Sub\n"
         "Function Main()\n  a = 3: b = 3\n  Twice a, b\n  Call Twice(a, b)\n  Main = a & \" \" & "
         "b\nEnd Function",
         "12 3"},
        {"Recursion and Exit Function",
         "Function Fact(n)\n  Fact = 1\n  If n <= 1 Then Exit Function\n  Fact = n * Fact(n - "
         "1)\nEnd Function\n"
         "Function Main()\n  Main = Fact(10)\nEnd Function",
         "3628800"},
        {"Module variables and constants keep across procedures",
         "Const Prefix = \"n=\"\nDim total\ntotal = 40\n"
         "Sub Bump()\n  total = total + 1\nEnd Sub\n"
         "Function Main()\n  Bump\n  Bump\n  Main = Prefix & total\nEnd Function",
         "n=42"},
        {"A variable used without Dim is local to its procedure",
         "Sub Other()\n  x = 5\nEnd Sub\nFunction Main()\n  x = 1\n  Other\n  Main = x\nEnd "
         "Function",
         "1"},
        {"Line continuation, comments and Rem",
         "Function Main() ' the entry\n  Rem nothing here\n  Main = \"a\" & _\n    \"b\"\nEnd "
         "Function",
         "ab"},
        {"On Error Resume Next records the error and goes on",
         "Function Main()\n"
         "  On Error Resume Next\n"
         "  x = 1 / 0\n"
         "  n = Err.Number\n"
         "  Err.Clear\n"
         "  Err.Raise 1000, \"me\", \"custom\"\n"
         "  Main = n & \" \" & Err.Number & \" \" & Err.Description & \" \" & x\n"
         "End Function",
         "11 1000 custom "},
        {"An error in a called procedure is caught by the caller's Resume Next",
         "Sub Fails()\n  x = CInt(\"no\")\n  Fails2 = \"not reached\"\nEnd Sub\n"
         "Function Main()\n  On Error Resume Next\n  Fails\n  Main = Err.Number\nEnd Function",
         "13"},
        {"Exit inside Select inside a loop",
         "Function Main()\n"
         "  For i = 1 To 9\n    Select Case i\n      Case 3\n        Exit For\n    End Select\n  "
         "Next\n"
         "  Main = i\nEnd Function",
         "3"},
        {"A variable against a written constant compares in the variable's kind",
         "Function Main()\n"
         "  n = 1: t = \"1\": d = #12/31/2003#\n"
         "  Main = (n = \"1\") & \" \" & (t = 1) & \" \" & (n = t) & \" \" & (d = \"31/12/2003\") "
         "& \" \" & (n < \"10\")\n"
         "End Function",
         "True True False True True"},
        {"Letter case of names does not matter",
         "FUNCTION main()\n  DIM Value\n  value = \"ok\"\n  MAIN = VALUE\nend function", "ok"},
    };
    // EXPECT, not ASSERT, is used in the loop, so a failing row does not stop the rows after it.
    for (const FlowCase& c : cases) {
        // Converting to std::string makes this a comparison of contents against the const char*,
        // and lets gtest print readable text when it fails.
        EXPECT_EQ(vbscript_test::runMain(QString::fromUtf8(c.script)).toStdString(), c.expected)
            << c.name;
    }
}

// The module variable rows starts out Empty, and Empty + 1 is 1, so three calls must give 1, 2 and
// 3. A module body run afresh on each call would give 1 every time.
TEST(ScriptStatements, ModuleStateLastsFromOneCallToTheNext) {
    using namespace platform::vbscript;
    ScriptError error;
    auto script = Script::parse(
        QStringLiteral("Dim rows\nFunction Main()\n  rows = rows + 1\n  Main = rows\nEnd Function"),
        error);
    // Must be an ASSERT: the lines below dereference script, which is null when parsing fails.
    ASSERT_TRUE(script) << error.message.toStdString();
    // Declared outside the loop so that all the calls work with the same context as well as the
    // same script.
    Context context;
    for (int expected = 1; expected <= 3; ++expected) {
        // The script declares Main but is asked for "main", so this also checks that lookup from
        // C++ ignores case.
        EXPECT_EQ(script->call(QStringLiteral("main"), context, error).toInt(), expected);
        // A runtime fault is reported through error and not thrown, so it is checked after each
        // call.
        EXPECT_FALSE(error.isSet());
    }
    EXPECT_TRUE(script->hasProcedure(QStringLiteral("MAIN")));
    EXPECT_FALSE(script->hasProcedure(QStringLiteral("Other")));
    // Arguments bind in order, a = 2 and b = 3. The script is a temporary of this statement, so
    // only the returned value is kept for the check below.
    const QVariant withArguments =
        Script::parse(QStringLiteral("Function Add(a, b)\n  Add = a + b\nEnd Function"), error)
            ->call(QStringLiteral("Add"), context, error, {2, 3});
    EXPECT_EQ(withArguments.toInt(), 5);
}

}  // namespace
