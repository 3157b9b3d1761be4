/*
 * Evaluates single VBScript expressions and compares a text made of the value's kind and the
 * value, so Integer 3 and Double 3 count as different results. Each test passes a table to check,
 * which sends every row through vbscript_test::evaluate. Null stands alone without a value, and a
 * fault appears as "error" with its number. Results use a decimal comma and day-first dates, while
 * literals inside the expressions keep VBScript's own form: a decimal point, and month first
 * between # signs.
 */
#include <gtest/gtest.h>

#include "script_runner.h"

// Expressions under the program's Italian locale: a value's kind and its text.
namespace {

struct Case {
    // A bare expression and not a whole script; it is UTF-8, which matters for the rows with
    // accented letters.
    const char* expression;
    const char* expected;
};

// The comparison sits in this one place, so gtest reports the same source position for every
// failing row. The streamed expression is what tells the rows apart.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(vbscript_test::evaluate(QString::fromUtf8(c.expression)).toStdString(),
                  c.expected)
            << c.expression;
    }
}

// Results widen when they no longer fit: 32767 + 1 becomes Long and 2147483647 + 1 becomes Double.
// The kind is chosen at each step, so in 32767 * 2 * 32768 * 32768 the values 65534 and 2147418112
// are still Long and only the last product is Double. Power binds tighter than the minus sign, so
// -2 ^ 2 is -4, and it groups from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64.
TEST(ScriptExpressions, OperatorsPrecedenceAndResultKinds) {
    // Doubles print with at most 15 significant digits, which is why 0.1 + 0.2 reads 0,3. Strings
    // compare by character code, so "B" (66) is below "a" (97). Between two constants a number
    // ranks below a string whatever they contain, hence 2 < "1" is True, although "1" + 2 does
    // convert the text and adds. &H8000 is taken as a 16-bit value and is therefore negative.
    check({
        {"1 + 2 * 3", "Integer 7"},
        {"10 - 2 - 3", "Integer 5"},
        {"32767 + 1", "Long 32768"},
        {"2147483647 + 1", "Double 2147483648"},
        {"7 / 2", "Double 3,5"},
        {"7 \\ 2", "Integer 3"},
        {"-7 Mod 3", "Integer -1"},
        {"2 ^ 10", "Double 1024"},
        {"-2 ^ 2", "Double -4"},
        {"2 ^ 3 ^ 2", "Double 64"},
        {"0.1 + 0.2", "Double 0,3"},
        {"1E+20 * 10", "Double 1E+21"},
        {"1 / 3", "Double 0,333333333333333"},
        {"\"1\" + 2", "Double 3"},
        {"\"1\" + \"2\"", "String 12"},
        {"\"a\" & 1 & True", "String a1True"},
        {"Empty + 1", "Integer 1"},
        {"Empty & \"x\"", "String x"},
        {"&HFF", "Integer 255"},
        {"&H8000", "Integer -32768"},
        {"#1/2/2003#", "Date 02/01/2003"},
        {"#1/2/2003 13:04:05#", "Date 02/01/2003 13:04:05"},
        {"#1/2/2003# + 1", "Date 03/01/2003"},
        {"#1/3/2003# - #1/1/2003#", "Double 2"},
        {"Not True", "Boolean False"},
        {"Not 0", "Integer -1"},
        {"5 And 3", "Integer 1"},
        {"5 Or 3", "Integer 7"},
        {"True Xor True", "Boolean False"},
        {"False Imp False", "Boolean True"},
        {"1 = 1 And 2 > 1", "Boolean True"},
        {"Not 1 = 2", "Boolean True"},
        {"\"abc\" < \"abd\"", "Boolean True"},
        {"\"B\" < \"a\"", "Boolean True"},
        {"2 < \"1\"", "Boolean True"},
        {"Empty = \"\"", "Boolean True"},
        {"Empty = 0", "Boolean True"},
        {"1 / 0", "error 11"},
        {"0 / 0", "error 6"},
        {"5 \\ 0", "error 11"},
        {"\"x\" * 2", "error 13"},
        {"32767 * 2 * 32768 * 32768", "Double 70366596694016"},
    });
}

// A logical operator gives a definite answer when the other side settles it: Null And False is
// False whatever the Null might be, while Null And True remains Null. The & operator treats a
// single Null as empty text and yields Null only when both sides are Null.
TEST(ScriptExpressions, NullPropagatesOrIsDecidedByTheOtherSide) {
    // Functions fall into three groups on Null: text, number and date functions such as Left, Abs
    // and Year hand it on, the IsNumeric and IsDate tests answer False, and CStr, CInt, CDate and
    // Chr raise error 94.
    check({
        {"Null + 1", "Null"},
        {"Null * 0", "Null"},
        {"Null & \"a\"", "String a"},
        {"Null & Null", "Null"},
        {"Null = Null", "Null"},
        {"Null <> 1", "Null"},
        {"Not Null", "Null"},
        {"-Null", "Null"},
        {"Null And False", "Boolean False"},
        {"Null And True", "Null"},
        {"Null Or True", "Boolean True"},
        {"Null Or False", "Null"},
        {"False Imp Null", "Boolean True"},
        {"Null Imp True", "Boolean True"},
        {"IsNull(Null)", "Boolean True"},
        {"IsNull(Empty)", "Boolean False"},
        {"Len(Null)", "Null"},
        {"Left(Null, 2)", "Null"},
        {"Mid(Null, 2)", "Null"},
        {"UCase(Null)", "Null"},
        {"Trim(Null)", "Null"},
        {"Abs(Null)", "Null"},
        {"Year(Null)", "Null"},
        {"InStr(\"abc\", Null)", "Null"},
        {"IsNumeric(Null)", "Boolean False"},
        {"IsDate(Null)", "Boolean False"},
        {"CStr(Null)", "error 94"},
        {"CInt(Null)", "error 94"},
        {"CDate(Null)", "error 94"},
        {"Chr(Null)", "error 94"},
    });
}

// In text, the point groups thousands and the comma marks decimals, so "1.234,5" is 1234.5. Exact
// halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Values outside
// the target kind raise error 6, as 40000 does for CInt, whose limit is 32767. Text that cannot be
// converted raises error 13, and the empty string is among it, whereas Empty counts as numeric.
TEST(ScriptExpressions, ConversionsFollowTheItalianLocale) {
    // A date is a count of days with the time as its fraction: 37986 is 31/12/2003, and noon on
    // that day is 37986,5. An impossible date such as 31/02/2003 is refused and not carried into
    // March. Fix cuts towards zero while Int goes down, so -2.5 gives -2 and -3. In FormatNumber
    // the third argument governs the leading zero ("-,5") and the fourth puts negatives in
    // parentheses; the row for -3 leaves the third out.
    check({
        {"CDbl(\"12,5\")", "Double 12,5"},
        {"CDbl(\"1.234,5\")", "Double 1234,5"},
        {"CDbl(\" -3 \")", "Double -3"},
        {"CDbl(\"abc\")", "error 13"},
        {"CDbl(\"\")", "error 13"},
        {"CStr(12.5)", "String 12,5"},
        {"CStr(-0.001)", "String -0,001"},
        {"CStr(True)", "String True"},
        {"CInt(2.5)", "Integer 2"},
        {"CInt(3.5)", "Integer 4"},
        {"CInt(-2.5)", "Integer -2"},
        {"CInt(\"7\")", "Integer 7"},
        {"CInt(40000)", "error 6"},
        {"CLng(\"40000\")", "Long 40000"},
        {"CLng(3000000000)", "error 6"},
        {"CByte(256)", "error 6"},
        {"CCur(1.23456)", "Currency 1,2346"},
        {"CSng(1.5)", "Single 1,5"},
        {"CBool(\"true\")", "Boolean True"},
        {"CBool(0)", "Boolean False"},
        {"CBool(\"abc\")", "error 13"},
        {"CDate(\"31/12/2003\")", "Date 31/12/2003"},
        {"CDate(\"31/12/2003 14:05\")", "Date 31/12/2003 14:05:00"},
        {"CDate(\"2003-12-31\")", "Date 31/12/2003"},
        {"CDate(\"14:05:10\")", "Date 14:05:10"},
        {"CDate(\"31/02/2003\")", "error 13"},
        {"CDate(37986)", "Date 31/12/2003"},
        {"CDbl(#12/31/2003 12:00#)", "Double 37986,5"},
        {"IsNumeric(\"12,5\")", "Boolean True"},
        {"IsNumeric(\"abc\")", "Boolean False"},
        {"IsNumeric(\"\")", "Boolean False"},
        {"IsNumeric(Empty)", "Boolean True"},
        {"IsDate(\"31/12/2003\")", "Boolean True"},
        {"IsDate(\"31/13/2003\")", "Boolean False"},
        {"Round(2.5)", "Double 2"},
        {"Round(3.5)", "Double 4"},
        {"Round(2.675, 2)", "Double 2,68"},
        {"Fix(-2.5)", "Double -2"},
        {"Int(-2.5)", "Double -3"},
        {"Abs(-32768)", "Long 32768"},
        {"Sgn(-4)", "Integer -1"},
        {"Sqr(-1)", "error 5"},
        {"Hex(255)", "String FF"},
        {"Hex(-1)", "String FFFF"},
        {"Oct(8)", "String 10"},
        {"FormatNumber(1234.5)", "String 1.234,50"},
        {"FormatNumber(-0.5, 1, 0)", "String -,5"},
        {"FormatNumber(-3, 0, , -1)", "String (3)"},
        {"FormatPercent(0.256, 1)", "String 25,6%"},
        {"VarType(\"a\")", "Integer 8"},
        {"TypeName(Array(1))", "String Variant()"},
    });
}

// Positions count from 1, and 0 from InStr means not found. A start past the end gives empty text,
// but a negative length is error 5. Comparison is by character code unless the last argument is 1,
// which ignores case: StrComp("a", "B") is 1 because 97 is above 66, and with mode 1 it is -1.
TEST(ScriptExpressions, TextFunctions) {
    // The "|" joined to some results makes trailing blanks or an empty result visible in the
    // expected text. Splitting an empty string gives an array with no elements, so its UBound is
    // -1. A limit of 2 in Split leaves the rest unsplit in the last piece, "b,c". Len of three
    // accented letters is 3, since it counts characters and not UTF-8 bytes.
    check({
        {"Left(\"abcdef\", 3)", "String abc"},
        {"Right(\"abcdef\", 2)", "String ef"},
        {"Mid(\"abcdef\", 2, 3)", "String bcd"},
        {"Mid(\"abc\", 5) & \"|\"", "String |"},
        {"Left(\"abc\", -1)", "error 5"},
        {"Len(\"àèì\")", "Long 3"},
        {"Len(12345)", "Long 5"},
        {"InStr(\"abcabc\", \"c\")", "Long 3"},
        {"InStr(4, \"abcabc\", \"c\")", "Long 6"},
        {"InStr(1, \"ABC\", \"b\", 1)", "Long 2"},
        {"InStr(\"ABC\", \"b\")", "Long 0"},
        {"InStrRev(\"abcabc\", \"b\")", "Long 5"},
        {"Replace(\"aXbXc\", \"X\", \"-\")", "String a-b-c"},
        {"Replace(\"aaa\", \"a\", \"b\", 1, 2)", "String bba"},
        {"Replace(\"xAx\", \"a\", \"b\", 1, -1, 1)", "String xbx"},
        {"Trim(\"  a b  \")", "String a b"},
        {"LTrim(\"  a \") & \"|\"", "String a |"},
        {"UCase(\"àb\")", "String ÀB"},
        {"Space(3) & \"|\"", "String    |"},
        {"String(3, \"xy\")", "String xxx"},
        {"StrComp(\"a\", \"B\", 1)", "Integer -1"},
        {"StrComp(\"a\", \"B\")", "Integer 1"},
        {"StrReverse(\"abc\")", "String cba"},
        {"Join(Split(\"a,b,,c\", \",\"), \"-\")", "String a-b--c"},
        {"UBound(Split(\"a,b,c\", \",\"))", "Long 2"},
        {"UBound(Split(\"\", \",\"))", "Long -1"},
        {"Join(Split(\"a,b,c\", \",\", 2), \"|\")", "String a|b,c"},
        {"Join(Filter(Array(\"ab\", \"cd\", \"b\"), \"b\"), \"|\")", "String ab|b"},
        {"Asc(\"A\")", "Integer 65"},
        {"Asc(\"\")", "error 5"},
        {"Chr(65) & Chr(66)", "String AB"},
        {"\"a\" & vbCrLf = Chr(97) & Chr(13) & Chr(10)", "Boolean True"},
    });
}

// Parts out of range carry over in DateSerial: month 14 of 2003 is February 2004, and day 0 of
// March is the last day of February. DateAdd instead stops at the end of a shorter month, so 31
// January plus one month is 28 February.
TEST(ScriptExpressions, DateFunctions) {
    // DateDiff counts the boundaries crossed and not full periods, so 31 December to 1 January is
    // already one year, and Saturday to Sunday one week. Day zero is 30/12/1899 and prints as a
    // time alone; TimeSerial(25, 0, 0) runs one hour into the next day, so its date shows. The
    // last row compares years because the clock gives no fixed text to expect.
    check({
        {"DateSerial(2003, 14, 1)", "Date 01/02/2004"},
        {"DateSerial(2004, 3, 0)", "Date 29/02/2004"},
        {"DateAdd(\"m\", 1, #1/31/2003#)", "Date 28/02/2003"},
        {"DateAdd(\"d\", -1, #3/1/2004#)", "Date 29/02/2004"},
        {"DateAdd(\"h\", 36, #1/1/2003#)", "Date 02/01/2003 12:00:00"},
        {"DateAdd(\"yyyy\", 1, #2/29/2004#)", "Date 28/02/2005"},
        {"DateAdd(\"x\", 1, #2/29/2004#)", "error 5"},
        {"DateDiff(\"d\", #1/1/2003#, #3/1/2003#)", "Long 59"},
        {"DateDiff(\"yyyy\", #12/31/2003#, #1/1/2004#)", "Long 1"},
        {"DateDiff(\"m\", #1/31/2003#, #2/1/2003#)", "Long 1"},
        {"DateDiff(\"n\", #1/1/2003 10:00#, #1/1/2003 9:30#)", "Long -30"},
        {"DateDiff(\"ww\", #1/4/2003#, #1/5/2003#)", "Long 1"},
        {"Year(#5/6/2007#) & \"-\" & Month(#5/6/2007#) & \"-\" & Day(#5/6/2007#)",
         "String 2007-5-6"},
        {"Weekday(#1/1/2006#)", "Integer 1"},
        {"Weekday(#1/1/2006#, vbMonday)", "Integer 7"},
        {"DatePart(\"q\", #5/6/2007#)", "Integer 2"},
        {"DatePart(\"y\", #2/1/2007#)", "Integer 32"},
        {"Hour(#1/1/2000 13:45:10#) & \":\" & Minute(#1/1/2000 13:45:10#)", "String 13:45"},
        {"Second(\"10:20:30\")", "Integer 30"},
        {"TimeSerial(25, 0, 0)", "Date 31/12/1899 01:00:00"},
        {"TimeValue(\"14:05\")", "Date 14:05:00"},
        {"DateValue(\"31/12/2003 14:05\")", "Date 31/12/2003"},
        {"MonthName(1)", "String gennaio"},
        {"FormatDateTime(#1/2/2003 13:04:05#, 4)", "String 13:04"},
        {"FormatDateTime(#1/2/2003 13:04:05#, 2)", "String 02/01/2003"},
        {"Year(Date) = Year(Now)", "Boolean True"},
    });
}

}  // namespace
