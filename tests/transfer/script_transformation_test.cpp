/*
 * Runs small VBScript transformations over rows built in memory and checks the value written, the
 * status returned and the error text. A script gets its name, text and column lists first, then
 * Prepare parses it once, and Transform runs it for each PumpRow, which ties one row's values to
 * the column lists and the global variables. The tests cover single rows, one prepared script
 * reused over several rows and column orders, reads after a failed read, and scripts that Prepare
 * must refuse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "corvane/transfer/script_transformation.h"

using platform::dts::PumpColumns;
using platform::dts::PumpRow;
using platform::dts::TransformStatus;

namespace {

// One row (codice, nome) through a script that writes `etichetta`: the result, or the
// error text.
struct ScriptCase {
    // Also becomes the test's name, so two cases must still differ once their punctuation and
    // spaces have turned into underscores.
    const char* name;
    const char* body;  // the lines of Function Main
    QVariant nome;
    const char* expected;  // the written value, "skip", or the start of the error
};

// The accented cases expect UCase to raise letters beyond ASCII as well, and quotes to pass
// through unchanged. The Null case uses a QVariant that has the string type but no value, which
// must not arrive as an empty text.
const ScriptCase kScriptCases[] = {
    {"reads two columns, the same collection twice",
     "DTSDestination(\"etichetta\") = UCase(DTSSource(\"nome\")) & \" #\" & DTSSource(\"codice\")\n"
     "Main = DTSTransformStat_OK",
     QStringLiteral("tè"), "TÈ #7"},
    {"accents and quotes",
     "DTSDestination(\"etichetta\") = UCase(DTSSource(\"nome\")) & \" #\" & DTSSource(\"codice\")\n"
     "Main = DTSTransformStat_OK",
     QStringLiteral("Caffè l'\"aroma\" àèìòù"), "CAFFÈ L'\"AROMA\" ÀÈÌÒÙ #7"},
    {"a Null stays Null",
     "DTSDestination(\"etichetta\") = DTSSource(\"nome\")\nMain = DTSTransformStat_OK",
     QVariant(QMetaType(QMetaType::QString)), "NULL"},
    {"by ordinal, with a package variable",
     "DTSDestination(1) = DTSSource(2) & DTSGlobalVariables(\"cnn_local\")\nMain = "
     "DTSTransformStat_OK",
     QStringLiteral("a"), "a!"},
    {"a skipped row", "Main = DTSTransformStat_SkipRow", QStringLiteral("a"), "skip"},
    {"a runtime error names the row",
     "DTSDestination(\"etichetta\") = 1 / 0\nMain = DTSTransformStat_OK", QStringLiteral("a"),
     "Script (row codice=7), line 2, column"},
    {"a column the transformation lacks",
     "DTSDestination(\"etichetta\") = DTSSource(\"altro\")\nMain = 1", QStringLiteral("a"),
     "Script (row codice=7)"},
};

class ScriptRows : public testing::TestWithParam<ScriptCase> {};

// `script` with `text`, keyed by `codice`, over source columns (codice, nome) and the
// destination column etichetta, prepared.
testing::AssertionResult PrepareOverCodiceNome(ScriptTransformation& script, const QString& text) {
    script.Name = QStringLiteral("Script");
    script.Text = text;
    // The key column is what lets an error say which row failed, as in "row codice=7".
    script.KeyColumns = {QStringLiteral("codice")};
    // Ordinals count from 1, so DTSSource(2) reads nome and DTSDestination(1) writes etichetta,
    // while the position lists given to PumpRow count from 0.
    script.SourceColumns.AddColumn(QStringLiteral("codice"), 1);
    script.SourceColumns.AddColumn(QStringLiteral("nome"), 2);
    script.DestinationColumns.AddColumn(QStringLiteral("etichetta"), 1);
    QString error;
    if (!script.Prepare(&error)) {
        return testing::AssertionFailure() << error.toStdString();
    }
    return testing::AssertionSuccess();
}

TEST_P(ScriptRows, GiveTheirValueOrSayWhichRowFailed) {
    const ScriptCase& c = GetParam();
    ScriptTransformation script;
    ASSERT_TRUE(PrepareOverCodiceNome(script, QStringLiteral("Function Main()\n") +
                                                  QString::fromUtf8(c.body) +
                                                  QStringLiteral("\nEnd Function\n")));
    QString error;

    platform::dts::GlobalVariables globals;
    // The variable's value is a single mark, so the case that appends it to "a" gives "a!".
    globals.AddGlobalVariable(QStringLiteral("cnn_local"), QStringLiteral("!"));
    // The values stand in the order of the source columns: codice is 7 in every case, hence the
    // "#7" and "codice=7" in the expected results.
    const std::vector<QVariant> source = {7, c.nome};
    std::vector<QVariant> destination(1);
    const std::vector<int> sourcePositions = {0, 1};
    const std::vector<int> destinationPositions = {0};
    PumpRow row(source, destination, sourcePositions, destinationPositions, script.SourceColumns,
                script.DestinationColumns, globals);
    const TransformStatus status = script.Transform(row, &error);
    const QString expected = QString::fromUtf8(c.expected);
    // The form of the expected text chooses the check: "skip" looks at the status alone, a text
    // starting with "Script (" is matched as the start of the error, and anything else is the
    // exact value written.
    if (expected == QLatin1String("skip")) {
        EXPECT_EQ(status, TransformStatus::SkipRow);
    } else if (expected.startsWith(QLatin1String("Script ("))) {
        EXPECT_EQ(status, TransformStatus::Error);
        EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
    } else {
        ASSERT_EQ(status, TransformStatus::Ok) << error.toStdString();
        // A null QVariant turns into an empty string, so it is spelled out as NULL here to keep it
        // distinct from an empty text.
        EXPECT_EQ(destination[0].isNull() ? QStringLiteral("NULL") : destination[0].toString(),
                  expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptRows, testing::ValuesIn(kScriptCases), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest takes only ASCII letters, digits and underscores in a parameter's name: "a
    // skipped row" becomes "a_skipped_row".
    for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

// The script finds each column it names once; what it found must hold for every row over
// the same columns and for no other column list.
TEST(ScriptTransformationRows, ColumnsFoundOnceHoldForEveryRowOfTheirColumnsOnly) {
    ScriptTransformation script;
    // The script is prepared once for all the rows below. It spells its columns in other cases
    // than the lists do, so the lookup must ignore case, and it reads the absent column only when
    // codice is 3, so the other rows never touch it.
    ASSERT_TRUE(PrepareOverCodiceNome(
        script,
        QStringLiteral("Function Main()\n"
                       "  If DTSSource(\"Codice\") = 3 Then DTSDestination(\"etichetta\") = "
                       "DTSSource(\"altro\")\n"
                       "  DTSDestination(\"ETICHETTA\") = DTSSource(\"NOME\") & \"/\" & "
                       "DTSSource(\"codice\")\n"
                       "  Main = DTSTransformStat_OK\n"
                       "End Function\n")));
    QString error;
    // The same names in the other order, as another task's rows would bring them.
    PumpColumns reversed;
    // Here nome comes first. A position remembered from the script's own column list would read
    // codice in its place and give "4/uno" instead of "uno/4".
    reversed.AddColumn(QStringLiteral("nome"), 1);
    reversed.AddColumn(QStringLiteral("codice"), 2);
    const platform::dts::GlobalVariables globals;
    const std::vector<int> positions = {0, 1};
    const std::vector<int> destinationPositions = {0};
    const struct {
        bool reversedColumns;
        QVariant codice;
        const char* expected;  // the label, or the start of the error
    } rows[] = {
        {false, 1, "uno/1"},
        {false, 2, "uno/2"},
        {true, 4, "uno/4"},
        {false, 3, "Script (row codice=3), line 2, column 35: No source column named altro."},
        {false, 5, "uno/5"},
    };
    // The order of the rows matters: the reversed row falls between rows in the usual order, so
    // columns must be found again both ways, and a good row follows the failing one to show that
    // the failure leaves nothing behind. In that failure, column 35 is where the assignment after
    // Then begins, not where the absent column is read.
    for (const auto& r : rows) {
        const PumpColumns& columns = r.reversedColumns ? reversed : script.SourceColumns;
        const std::vector<QVariant> source =
            r.reversedColumns ? std::vector<QVariant>{QStringLiteral("uno"), r.codice}
                              : std::vector<QVariant>{r.codice, QStringLiteral("uno")};
        std::vector<QVariant> destination(1);
        PumpRow row(source, destination, positions, destinationPositions, columns,
                    script.DestinationColumns, globals);
        error.clear();
        const TransformStatus status = script.Transform(row, &error);
        // Value and error share one string, so a row that fails unexpectedly shows its error text
        // in the comparison.
        const std::string got = status == TransformStatus::Ok
                                    ? destination[0].toString().toStdString()
                                    : error.toStdString();
        EXPECT_EQ(got, r.expected);
    }
}

// A failed read the script passes over leaves the row's other columns readable.
TEST(ScriptTransformationRows, AReadAfterAFailedOneStillGivesItsColumn) {
    // The same column is read once by a literal name and once through a variable, whose name is
    // known only when the script runs.
    for (const char* read : {"DTSSource(\"nome\")", "DTSSource(n)"}) {
        ScriptTransformation script;
        script.Name = QStringLiteral("Script");
        // On Error Resume Next carries the script past the failed read of altro, so Transform must
        // still return Ok and the next read must give nome's value.
        script.Text = QStringLiteral(
                          "Function Main()\n  On Error Resume Next\n  n = \"nome\"\n"
                          "  x = DTSSource(\"altro\")\n  DTSDestination(\"etichetta\") = ") +
                      QString::fromUtf8(read) +
                      QStringLiteral("\n  Main = DTSTransformStat_OK\nEnd Function\n");
        script.SourceColumns.AddColumn(QStringLiteral("nome"), 1);
        script.DestinationColumns.AddColumn(QStringLiteral("etichetta"), 1);
        QString error;
        ASSERT_TRUE(script.Prepare(&error)) << error.toStdString();
        const platform::dts::GlobalVariables globals;
        const std::vector<QVariant> source = {QStringLiteral("uno")};
        std::vector<QVariant> destination(1);
        // Each side has a single column at index 0, so one list serves as both the source and the
        // destination positions.
        const std::vector<int> positions = {0};
        PumpRow row(source, destination, positions, positions, script.SourceColumns,
                    script.DestinationColumns, globals);
        ASSERT_EQ(script.Transform(row, &error), TransformStatus::Ok) << error.toStdString();
        EXPECT_EQ(destination[0].toString().toStdString(), "uno") << read;
    }
}

TEST(ScriptTransformationSetUp, AScriptThatDoesNotParseFailsBeforeAnyRowWithItsPlace) {
    ScriptTransformation script;
    script.Name = QStringLiteral("Script");
    script.Text = QStringLiteral("Function Main()\n  x = (1 +\nEnd Function\n");
    QString error;
    EXPECT_FALSE(script.Prepare(&error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Script: line 2, column"))) << error.toStdString();
    // The same object is prepared again with a text that parses but has no Main. The error is
    // compared whole and was not cleared in between, so Prepare must replace the earlier message,
    // not add to it.
    script.Text = QStringLiteral("Function Altro()\nEnd Function\n");
    EXPECT_FALSE(script.Prepare(&error));
    EXPECT_EQ(error, QStringLiteral("Script: the script has no function Main"));
}

}  // namespace
