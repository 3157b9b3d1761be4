/*
 * Parses complete scripts, calls their Main against a Context and checks both what it returns and
 * what the script wrote. Row::context exposes the two hashes of a Row as script collections
 * through callbacks that hold a pointer to the Row, so the Row must outlive the Context, and its
 * hashes can be refilled between calls. A column name travels from the script as a key, is lowered
 * in the callback and then looked up, which is why the tests fill and query the hashes with
 * lower-case names. The last tests cover the error a host reader raises, and variables and
 * functions set straight on a Context.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QHash>

#include "script_runner.h"

// The script shapes of the transformations against a host row: DTSSource reads a source
// column, DTSDestination sets a destination column, Main answers a transformation status.
namespace {

using platform::vbscript::Context;
using platform::vbscript::DTSTransformStat_OK;
using platform::vbscript::DTSTransformStat_SkipRow;
using platform::vbscript::Script;
using platform::vbscript::ScriptError;

// One row: source columns by name, destination columns written by name.
struct Row {
    // Keys must be stored in lower case, since the reader lowers the script's key before an exact
    // lookup; an entry under "Code" would not be found.
    QHash<QString, QVariant> source;
    // Filled by the script's assignments under lowered names; a second assignment to a column
    // replaces the first.
    QHash<QString, QVariant> destination;

    Context context() {
        Context c;
        c.setCollection(QStringLiteral("DTSSource"),
                        [this](const QVariant& key, QVariant& value, QString& error) {
                            // constFind tells an absent column from one that holds a null value;
                            // value() would give an invalid QVariant for the absent one and hide
                            // the error.
                            const auto it = source.constFind(key.toString().toLower());
                            if (it == source.cend()) {
                                error = QStringLiteral("No source column '%1'").arg(key.toString());
                                return false;
                            }
                            value = *it;
                            return true;
                        });
        c.setCollection(
            QStringLiteral("DTSDestination"),
            [this](const QVariant& key, QVariant& value, QString&) {
                // Reading a destination column that was not written succeeds with an invalid
                // QVariant, whereas an absent source column is an error.
                value = destination.value(key.toString().toLower());
                return true;
            },
            [this](const QVariant& key, const QVariant& value, QString&) {
                destination.insert(key.toString().toLower(), value);
                return true;
            });
        return c;
    }
};

// Typed as QString but without a value, so isValid() and isNull() are both true. A default
// QVariant is invalid instead and counts as Empty.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());  // a database Null

// The three bodies of the general-script templates, with "prezzo" filled in.
const char* const kNumericToString =
    "Dim aa_backprezzo\nFunction Main()\n"
    "    if IsNull(DTSSource(\"prezzo\")) then\r\n        aa_backprezzo = Null\r\n    else\r\n"
    "        aa_backprezzo = CStr(DTSSource(\"prezzo\"))\r\n    end if\r\n"
    "    DTSDestination(\"prezzo\") =aa_backprezzo\n"
    "    Main = DTSTransformStat_OK\nEnd Function\n";
// IsNumeric refuses Null as well as text such as abc, so both write 0 and CDbl is reached only by
// text that converts.
const char* const kStringToNumeric =
    "Dim aaprezzo\nFunction Main()\n"
    "    if Not IsNumeric(DTSSource(\"prezzo\")) then\r\n        aaprezzo = 0\r\n    else\r\n"
    "        aaprezzo = CDbl(DTSSource(\"prezzo\"))\r\n    end if\r\n"
    "    DTSDestination(\"prezzo\") = aaprezzo\n"
    "    Main = DTSTransformStat_OK\nEnd Function\n";
// Text that is no date writes Null, where the numeric template falls back to 0. The day comes
// first, so 31/12/2003 is the last day of December, at midnight.
const char* const kStringToDate =
    "Dim aaprezzo\nFunction Main()\n"
    "    if Not IsDate(DTSSource(\"prezzo\")) then\r\n        aaprezzo = Null\r\n    else\r\n"
    "        aaprezzo = CDate(DTSSource(\"prezzo\"))\r\n    end if\r\n"
    "    DTSDestination(\"prezzo\") = aaprezzo\n"
    "    Main = DTSTransformStat_OK\nEnd Function\n";

TEST(ScriptHost, GeneralScriptTemplatesTransformARow) {
    struct Case {
        const char* script;
        QVariant source;
        QVariant expected;  // an invalid QVariant here means Null
    };
    // The decimal sign in script text is a comma both ways: the number 12.5 becomes "12,5", and
    // "12,5" becomes 12.5.
    const Case cases[] = {
        {kNumericToString, 12.5, QStringLiteral("12,5")},
        {kNumericToString, 7, QStringLiteral("7")},
        {kNumericToString, kNull, QVariant()},
        {kStringToNumeric, QStringLiteral("12,5"), 12.5},
        {kStringToNumeric, QStringLiteral("abc"), 0},
        {kStringToNumeric, kNull, 0},
        {kStringToDate, QStringLiteral("31/12/2003"), QDateTime(QDate(2003, 12, 31), QTime(0, 0))},
        {kStringToDate, QStringLiteral("no date"), QVariant()},
    };
    for (const Case& c : cases) {
        ScriptError error;
        auto script = Script::parse(QString::fromUtf8(c.script), error);
        ASSERT_TRUE(script) << error.message.toStdString();
        Row row;
        row.source.insert(QStringLiteral("prezzo"), c.source);
        Context context = row.context();
        const QVariant status = script->call(QStringLiteral("Main"), context, error);
        ASSERT_FALSE(error.isSet()) << error.message.toStdString();
        EXPECT_EQ(status.toInt(), DTSTransformStat_OK);
        const QVariant written = row.destination.value(QStringLiteral("prezzo"));
        if (!c.expected.isValid()) {
            // isNull() alone would also be true for a column the script did not write, because
            // value() gives an invalid QVariant for a missing entry. isValid() rules that out.
            EXPECT_TRUE(written.isValid() && written.isNull()) << c.script;
        } else {
            EXPECT_EQ(written, c.expected) << c.script << " " << c.source.toString().toStdString();
        }
    }
}

// Main calls Amount before the text defines it, so calls must resolve whatever the order of
// definitions. Amount does not assign its own name; it delivers its result through DTSDestination,
// using a variable declared between the two functions.
TEST(ScriptHost, TheWholeSideScriptCallsItsStoredTransformations) {
    // Main with one call line per stored transformation, the plain copies and the status
    // line, then the stored functions with their declarations, CR LF throughout.
    const QString text = QStringLiteral(
        "Function Main()\r\n"
        "\t Call Amount\r\n"
        "DTSDestination(\"Code\") = DTSSource(\"Code\")\r\n"
        "DTSDestination(\"SyncStatus\") = DTSSource(\"SyncStatus\")\r\n"
        "Main = DTSTransformStat_OK\r\n"
        "End Function\r\n"
        "\r\n"
        "\r\n"
        "Dim aaAmount\r\n"
        "Function Amount()\r\n"
        "    if Not IsNumeric(DTSSource(\"Price\")) then\r\n"
        "        aaAmount = 0\r\n"
        "    else\r\n"
        "        aaAmount = CDbl(DTSSource(\"Price\"))\r\n"
        "    end if\r\n"
        "    DTSDestination(\"Amount\") = aaAmount\r\n"
        "End Function\r\n"
        "\r\n");
    ScriptError error;
    auto script = Script::parse(text, error);
    ASSERT_TRUE(script) << error.line << ":" << error.column << " " << error.message.toStdString();
    Row row;
    // In the price the point groups thousands and the comma marks the decimals, so CDbl must give
    // 1234.56. The apostrophe in the code must arrive as plain data.
    row.source = {{QStringLiteral("code"), QStringLiteral("A'1")},
                  {QStringLiteral("syncstatus"), QStringLiteral("N")},
                  {QStringLiteral("price"), QStringLiteral("1.234,56")}};
    Context context = row.context();
    EXPECT_EQ(script->call(QStringLiteral("Main"), context, error).toInt(), DTSTransformStat_OK);
    EXPECT_FALSE(error.isSet()) << error.message.toStdString();
    EXPECT_EQ(row.destination.value(QStringLiteral("code")).toString(), QStringLiteral("A'1"));
    EXPECT_EQ(row.destination.value(QStringLiteral("syncstatus")).toString(), QStringLiteral("N"));
    // Compared to within a few units in the last place, as 1234.56 has no exact binary form.
    EXPECT_DOUBLE_EQ(row.destination.value(QStringLiteral("amount")).toDouble(), 1234.56);
}

// One parsed script and one Context serve all the rows; only the hashes behind the callbacks
// change. A quantity of 0 leaves by Exit Function before the label is assigned, so B2 expects the
// skip status and an empty label.
TEST(ScriptHost, OneParsedScriptRunsOverManyRows) {
    ScriptError error;
    auto script =
        Script::parse(QStringLiteral("Function Main()\n"
                                     "  If DTSSource(\"Qty\") = 0 Then\n"
                                     "    Main = DTSTransformStat_SkipRow\n"
                                     "    Exit Function\n"
                                     "  End If\n"
                                     "  DTSDestination(\"Label\").Value = "
                                     "DTSSource(\"Code\").Value & \"/\" & DTSSource(\"Qty\")\n"
                                     "  Main = DTSTransformStat_OK\n"
                                     "End Function"),
                      error);
    ASSERT_TRUE(script);
    Row row;
    Context context = row.context();
    const struct {
        const char* code;
        int qty;
        int status;
        const char* label;
    } rows[] = {{"A1", 3, DTSTransformStat_OK, "A1/3"},
                {"B2", 0, DTSTransformStat_SkipRow, ""},
                {"C3", 10, DTSTransformStat_OK, "C3/10"}};
    for (const auto& r : rows) {
        row.source = {{QStringLiteral("code"), QString::fromLatin1(r.code)},
                      {QStringLiteral("qty"), r.qty}};
        // Without this, B2 would still show the label A1/3 left by the row before it.
        row.destination.clear();
        EXPECT_EQ(script->call(QStringLiteral("Main"), context, error).toInt(), r.status);
        EXPECT_EQ(row.destination.value(QStringLiteral("label")).toString().toStdString(), r.label);
    }
}

// The reader's own text must reach the script error unchanged. The place is the start of the
// assignment, column 3 after the indent, not that of DTSSource further along the line.
TEST(ScriptHost, AMissingColumnFailsWithTheHostsWordsAndThePlace) {
    Row row;
    Context context = row.context();
    ScriptError error;
    auto script = Script::parse(
        QStringLiteral(
            "Function Main()\n  DTSDestination(\"a\") = DTSSource(\"nope\")\nEnd Function"),
        error);
    ASSERT_TRUE(script);
    script->call(QStringLiteral("Main"), context, error);
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.column, 3);
    EXPECT_EQ(error.message.toStdString(), "No source column 'nope'");
}

// Counter, counter and COUNTER are one variable to the script and the host alike. The script
// raises it from 41 to 42, Twice makes 84 of it, and the 42 stays in the Context after the call.
TEST(ScriptHost, HostVariablesAndFunctions) {
    Context context;
    context.setVariable(QStringLiteral("Counter"), 41);
    context.setFunction(QStringLiteral("Twice"), [](const QVariantList& arguments, QString&) {
        // value(0) gives an invalid QVariant when there is no argument, so Twice() would answer 0
        // and not read past the end of the list.
        return QVariant(arguments.value(0).toInt() * 2);
    });
    context.setFunction(QStringLiteral("Refuse"), [](const QVariantList&, QString& error) {
        // A host function has no bool to return as the collection callbacks do, so the filled
        // error text is what makes the call fail. It surfaces as error 5 at the calling statement;
        // runMain leaves the words out.
        error = QStringLiteral("refused");
        return QVariant();
    });
    EXPECT_EQ(
        vbscript_test::runMain(
            QStringLiteral(
                "Function Main()\n  counter = Counter + 1\n  Main = Twice(counter)\nEnd Function"),
            context)
            .toStdString(),
        "84");
    EXPECT_EQ(context.variable(QStringLiteral("COUNTER")).toInt(), 42);
    EXPECT_EQ(vbscript_test::runMain(
                  QStringLiteral("Function Main()\n  Main = Refuse()\nEnd Function"), context)
                  .toStdString(),
              "error 5 2:3");
}

}  // namespace
