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
    const char* name;
    const char* body;  // the lines of Function Main
    QVariant nome;
    const char* expected;  // the written value, "skip", or the start of the error
};

const ScriptCase kCases[] = {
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

TEST_P(ScriptRows, GiveTheirValueOrSayWhichRowFailed) {
    const ScriptCase& c = GetParam();
    ScriptTransformation script;
    script.Name = QStringLiteral("Script");
    script.Text = QStringLiteral("Function Main()\n") + QString::fromUtf8(c.body) +
                  QStringLiteral("\nEnd Function\n");
    script.KeyColumns = {QStringLiteral("codice")};
    script.SourceColumns.AddColumn(QStringLiteral("codice"), 1);
    script.SourceColumns.AddColumn(QStringLiteral("nome"), 2);
    script.DestinationColumns.AddColumn(QStringLiteral("etichetta"), 1);
    QString error;
    ASSERT_TRUE(script.Prepare(&error)) << error.toStdString();

    platform::dts::GlobalVariables globals;
    globals.AddGlobalVariable(QStringLiteral("cnn_local"), QStringLiteral("!"));
    const std::vector<QVariant> source = {7, c.nome};
    std::vector<QVariant> destination(1);
    const std::vector<int> sourcePositions = {0, 1};
    const std::vector<int> destinationPositions = {0};
    PumpRow row(source, destination, sourcePositions, destinationPositions, script.SourceColumns,
                script.DestinationColumns, globals);
    const TransformStatus status = script.Transform(row, &error);
    const QString expected = QString::fromUtf8(c.expected);
    if (expected == QLatin1String("skip")) {
        EXPECT_EQ(status, TransformStatus::SkipRow);
    } else if (expected.startsWith(QLatin1String("Script ("))) {
        EXPECT_EQ(status, TransformStatus::Error);
        EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
    } else {
        ASSERT_EQ(status, TransformStatus::Ok) << error.toStdString();
        EXPECT_EQ(destination[0].isNull() ? QStringLiteral("NULL") : destination[0].toString(),
                  expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptRows, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

TEST(ScriptTransformationSetUp, AScriptThatDoesNotParseFailsBeforeAnyRowWithItsPlace) {
    ScriptTransformation script;
    script.Name = QStringLiteral("Script");
    script.Text = QStringLiteral("Function Main()\n  x = (1 +\nEnd Function\n");
    QString error;
    EXPECT_FALSE(script.Prepare(&error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Script: line 2, column"))) << error.toStdString();
    script.Text = QStringLiteral("Function Altro()\nEnd Function\n");
    EXPECT_FALSE(script.Prepare(&error));
    EXPECT_EQ(error, QStringLiteral("Script: the script has no function Main"));
}

}  // namespace
