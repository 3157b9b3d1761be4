/*
 * Runs the Jet functions registered on an opened connection from inside SQL and compares what they
 * return with Jet's results. Most checks are rows of one table, each an expression evaluated by a
 * SELECT without a table; the rest cover use on real columns and calls that must fail.
 */
#include <gtest/gtest.h>

#include "tests/platform/jet/jet_test_database.h"

namespace {

// An expression and the text rows() must give for it. StrComp('a', 'A') is 1 because the default
// mode compares character codes, 97 against 65, while mode 1 ignores case. StrComp(10, 9) is -1
// because the text "10" sorts before "9".
struct FunctionCase {
    const char* expression;
    const char* expected;  // the value as text; "<null>" for Null
};

// IsNull is written [IsNull]: the bare word is SQLite's own ISNULL operator.
const FunctionCase kCases[] = {
    {"Nz(NULL)", ""},
    {"Nz(NULL, 5)", "5"},
    {"Nz('a', 5)", "a"},
    {"Nz(0, 5)", "0"},
    {"nz(NULL, 'x')", "x"},
    {"[IsNull](NULL)", "1"},
    {"[IsNull]('')", "0"},
    {"[IsNull](0)", "0"},
    {"iif([IsNull](NULL), 'none', 'some')", "none"},
    {"StrComp('a', 'b')", "-1"},
    {"StrComp('b', 'a')", "1"},
    {"StrComp('abc', 'abc')", "0"},
    {"StrComp('a', 'A')", "1"},
    {"StrComp('a', 'A', 0)", "1"},
    {"StrComp('a', 'A', 1)", "0"},
    {"StrComp('perché', 'PERCHÉ', 1)", "0"},
    {"StrComp('ab', 'abc')", "-1"},
    {"StrComp(NULL, 'a')", "<null>"},
    {"StrComp('a', NULL, 1)", "<null>"},
    {"StrComp(10, 9)", "-1"},  // compared as texts, as Jet does
    {"UCase('perché')", "PERCHÉ"},
    {"LCase('PERCHÉ')", "perché"},
    {"UCase(NULL)", "<null>"},
    {"LCase('K0001 Ab-Z@[`{')", "k0001 ab-z@[`{"},  // plain ASCII, the letters alone
    {"UCase('k0001 ab-z@[`{')", "K0001 AB-Z@[`{"},
    {"LCase(12.5)", "12.5"},
    {"Len('perché')", "6"},
    {"Len('')", "0"},
    {"Len(12345)", "5"},
    {"Len(NULL)", "<null>"},
    {"Trim('  a b  ')", "a b"},
    {"Trim(char(9) || 'a ')", "\ta"},  // only blanks go
    {"LTrim('  a ')", "a "},
    {"RTrim('  a ')", "  a"},
};

class JetFunctionsTest : public JetDatabaseTest {};

TEST_F(JetFunctionsTest, FunctionsGiveJetsResults) {
    for (const FunctionCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        const QStringList result =
            rows(QStringLiteral("SELECT %1").arg(QString::fromUtf8(c.expression)));
        // Also guards front() below, which needs at least one row.
        ASSERT_EQ(result.size(), 1);
        EXPECT_EQ(result.front().toStdString(), c.expected);
    }
}

TEST_F(JetFunctionsTest, NzFillsNullColumnsInAQuery) {
    exec(QStringLiteral("CREATE TABLE t (a text, b long)"));
    exec(QStringLiteral("INSERT INTO t VALUES (NULL, NULL), ('x', 2)"));
    // The first row gives 0 + 1 = 1 and the second 2 + 1 = 3, so the filled value takes part in
    // arithmetic as a number.
    EXPECT_EQ(rows(QStringLiteral("SELECT Nz(a, '-'), Nz(b, 0) + 1 FROM t ORDER BY rowid")),
              (QStringList{QStringLiteral("-|1"), QStringLiteral("x|3")}));
}

TEST_F(JetFunctionsTest, AWrongComparisonModeIsAnError) {
    QSqlQuery query(db());
    // The error may show when the statement is executed or when its row is fetched, so either one
    // counts.
    EXPECT_FALSE(query.exec(QStringLiteral("SELECT StrComp('a', 'b', 2)")) && query.next());
    EXPECT_FALSE(query.exec(QStringLiteral("SELECT Nz(1, 2, 3)")));
}

}  // namespace
