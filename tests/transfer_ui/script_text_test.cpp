/*
 * Checks the text and layout logic behind the transformation script editor on plain values,
 * without opening a window. The block tests write a selection inline in a string: box() turns it
 * into a ScriptSelection, the function under test edits it, and marked() writes the result back
 * for comparison. The naming, checking and generating tests cover scripts in the editor's names
 * and in the stored DTS names, both forward and backward, where source and destination swap and
 * function names end in _Back. Default values and pane geometry are tested on their own.
 */
#include <gtest/gtest.h>

#include "corvane/transfer_ui/default_values.h"
#include "corvane/transfer_ui/function_catalogue.h"
#include "corvane/transfer_ui/general_scripts.h"
#include "corvane/transfer_ui/script_blocks.h"
#include "corvane/transfer_ui/script_checks.h"
#include "corvane/transfer_ui/script_naming.h"
#include "corvane/transfer_ui/script_pane_layout.h"
#include "platform/vbscript/script.h"

namespace {

// A box text with its selection written inline: "[" and "]" around the selection, "|" for a
// caret with nothing selected.
ScriptSelection box(const char* marked) {
    // Expects either one "|" or a "[" followed by a "]", and none of these characters in the text
    // proper. With neither form indexOf gives -1 and the offsets mean nothing.
    QString text = QString::fromUtf8(marked);
    ScriptSelection result;
    const qsizetype caret = text.indexOf(u'|');
    if (caret >= 0) {
        result.start = static_cast<int>(caret);
        text.remove(caret, 1);
    } else {
        result.start = static_cast<int>(text.indexOf(u'['));
        // The opening bracket goes first so that the closing one is found at its offset in the
        // final text: "a[b]c" becomes "ab]c", "]" is at 2, and start 1 gives length 1.
        text.remove(result.start, 1);
        const qsizetype end = text.indexOf(u']');
        result.length = static_cast<int>(end) - result.start;
        text.remove(end, 1);
    }
    result.text = text;
    return result;
}

// Inverse of box(), so results compare, and print on failure, in the notation of the case tables.
QString marked(const ScriptSelection& selection) {
    QString text = selection.text;
    if (selection.length == 0) {
        return text.insert(selection.start, u'|');
    }
    // The end mark goes in first, since inserting "[" earlier would push the end one place to the
    // right: "abc" with start 1 and length 1 becomes "ab]c", then "a[b]c".
    text.insert(selection.start + selection.length, u']');
    return text.insert(selection.start, u'[');
}

// A caret keeps its place in the text, moving by the tab added or removed before it, but never
// back past its line's start. A selection grows back to the start of its first line. One that ends
// just after a line break leaves the following line alone and stops before the break, as
// "[a\nb\n]c" shows. Outdenting takes at most one tab from a line and skips lines that have none.
TEST(ScriptBlocks, IndentAndOutdentWholeLines) {
    const struct {
        const char* before;
        bool indent;
        const char* after;
    } cases[] = {
        {"a\nbc|d\ne", true, "a\n\tbc|d\ne"},
        {"a|b", true, "\ta|b"},
        {"a\nb[b\ncc\nd]d\ne", true, "a\n[\tbb\n\tcc\n\td]d\ne"},
        {"[a\nb\n]c", true, "[\ta\n\tb]\nc"},
        {"x\na[b]c", true, "x\n[\tab]c"},
        {"ab|c", false, "ab|c"},
        {"x\nab|c", false, "x\nab|c"},
        {"\tab|c", false, "ab|c"},
        {"|\tabc", false, "|abc"},
        {"[\ta\nb\n\tc]\nd", false, "[a\nb\nc]\nd"},
        {"\t\ta[b\n\tc]", false, "[\tab\nc]"},
    };
    for (const auto& c : cases) {
        const ScriptSelection result =
            c.indent ? IndentLines(box(c.before)) : OutdentLines(box(c.before));
        EXPECT_EQ(marked(result), QString::fromUtf8(c.after)) << c.before;
    }
}

// A caret is just an empty selection, so the same call inserts or replaces. Afterwards nothing is
// selected and the caret stands behind the new text, ready for the next insertion.
TEST(ScriptBlocks, AnInsertionTakesThePlaceOfTheSelection) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"|", "Abs( <<number>> )|"},
        {"x = |", "x = Abs( <<number>> )|"},
        {"|x", "Abs( <<number>> )|x"},
        {"x = [old] + 1", "x = Abs( <<number>> )| + 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(marked(InsertAtCaret(box(c.before), QStringLiteral("Abs( <<number>> )"))),
                  QString::fromUtf8(c.after));
    }
}

// The offsets lie above 32767, the largest a signed 16-bit integer holds. Five characters go and
// three come, so 40000 becomes 39998, and the caret ends at 39990 + 3 = 39993.
TEST(ScriptBlocks, ALongScriptTakesAnInsertionPastAnyShortCaret) {
    ScriptSelection longScript;
    longScript.text = QString(40000, u'x');
    longScript.start = 39990;
    longScript.length = 5;
    const ScriptSelection result = InsertAtCaret(longScript, QStringLiteral("Now"));
    EXPECT_EQ(result.text.size(), 40000 - 5 + 3);
    // Starts two characters before the insertion and ends two after it, which shows that the
    // neighbours on both sides survived.
    EXPECT_EQ(result.text.mid(39988, 7), QStringLiteral("xxNowxx"));
    EXPECT_EQ(result.start, 39993);
}

TEST(FunctionCatalogue, EntriesInOrderWithTheirTemplates) {
    const QList<CatalogueEntry> entries = FunctionCatalogue();
    ASSERT_EQ(entries.size(), 133);
    // Strictly less, not less or equal: this also rules out two entries whose names differ only in
    // letter case.
    for (int i = 1; i < entries.size(); ++i) {
        EXPECT_LT(entries[i - 1].name.compare(entries[i].name, Qt::CaseInsensitive), 0)
            << entries[i].name.toStdString();
    }
    // Looks a name up by exact spelling. The fallback text makes an absent entry fail the
    // comparison with a readable value.
    const auto text = [&entries](const char* name) {
        for (const CatalogueEntry& entry : entries) {
            if (entry.name == QLatin1String(name)) {
                return entry.text;
            }
        }
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(text("Left"), QStringLiteral("Left( <<string>> , <<length>> )"));
    EXPECT_EQ(text("Loop"), QStringLiteral("Loop"));
    EXPECT_EQ(text("Loop While"), QStringLiteral("Loop While <<condition>>"));
    // The optional arguments share one placeholder that includes their leading comma, so deleting
    // it whole leaves a valid call.
    EXPECT_EQ(text("DatePart"),
              QStringLiteral(
                  "DatePart( <<interval>> , <<date>> <<[,firstdayofweek[,firstweekofyear]]>> )"));
    EXPECT_EQ(FieldReference(QStringLiteral("Unit \"Price\""), true),
              QStringLiteral("DestinationField(\"Unit \"Price\"\")"));
}

// Only the name directly followed by a parenthesis and a double quote is translated, in whatever
// letter case. The blank in SourceField ("a") and the single quotes in DestinationField('b') keep
// those two as they are.
TEST(ScriptNaming, ReferencesTurnIntoTheTaskNamesOfTheirDirectionAndBack) {
    const QString editor = QStringLiteral(
        "Function Price()\nDestinationField(\"Price\") = sourcefield(\"Price\") "
        "* 1.2\nx = SourceField (\"a\") & DestinationField('b')\nEnd Function");
    const QString forward = ToStoredNaming(editor, true);
    EXPECT_EQ(forward, QStringLiteral("Function Price()\nDTSDestination(\"Price\") = "
                                      "DTSSource(\"Price\") * 1.2\nx = SourceField (\"a\") & "
                                      "DestinationField('b')\nEnd Function"));
    // Backward, the field being written belongs to the source, so the editor's DestinationField is
    // stored as DTSSource and SourceField as DTSDestination.
    const QString back = ToStoredNaming(editor, false);
    EXPECT_TRUE(back.contains(QStringLiteral("DTSSource(\"Price\") = DTSDestination(\"Price\")")))
        << back.toStdString();
    // The round trip restores the editor's text except for letter case: the typed "sourcefield"
    // comes back as "SourceField". The direction must match the one used for storing, or the two
    // sides would come back swapped.
    EXPECT_EQ(ToEditorNaming(back, false), QString(editor).replace(QStringLiteral("sourcefield"),
                                                                   QStringLiteral("SourceField")));
    EXPECT_EQ(
        ToEditorNaming(forward, true),
        QString(editor).replace(QStringLiteral("sourcefield"), QStringLiteral("SourceField")));
    // Blanks become underscores because a VBScript identifier cannot hold them. The suffix keeps
    // the two directions' functions for one field apart.
    EXPECT_EQ(ScriptFunctionName(QStringLiteral("Unit Price"), false),
              QStringLiteral("Unit_Price_Back"));
    EXPECT_EQ(ScriptSkeleton(QStringLiteral("Unit Price"), true),
              QStringLiteral("Function Unit_Price()\n\nEnd Function"));
}

// The required lines are matched ignoring letter case, but on the full name: Prices() does not
// stand in for Price(), nor "PriceList" for "Price". The limit on DestinationField(" counts per
// line, so two different fields clash on one line yet pass on separate lines. Backward scripts
// need the _Back function and assign to SourceField.
TEST(ScriptChecks, TheRulesOfAScript) {
    const struct {
        const char* text;
        const char* field;
        bool forward;
        const char* refusal;  // the start of the message, nullptr when the script passes
    } cases[] = {
        {"function price()\nDestinationField(\"Price\") = 1\nEnd Function", "Price", true, nullptr},
        {"Function Prices()\nDestinationField(\"Price\") = 1", "Price", true,
         "Lo script deve contenere la seguente riga:\nFunction Price()"},
        {"Function Price()\nDestinationField(\"PriceList\") = 1", "Price", true,
         "Lo script deve contenere la seguente riga:\nDestinationField(\"Price\") = "},
        {"Function Price()\nDestinationField(\"Price\") = DestinationField(\"Cost\")", "Price",
         true, "Lo script non puo' contenere più di una riga con:  DestinationField(\""},
        {"Function Price()\nx = DestinationField(\"Cost\")\nDestinationField(\"Price\") = x",
         "Price", true, nullptr},
        {"Function Unit_Price()\nDestinationField(\"Unit Price\") = 1", "Unit Price", true,
         nullptr},
        {"Function Price_Back()\nSourceField(\"Price\") = 1", "Price", false, nullptr},
        {"Function Price()\nSourceField(\"Price\") = 1", "Price", false,
         "Lo script deve contenere la seguente riga:\nFunction Price_Back()"},
    };
    for (const auto& c : cases) {
        const auto refusal =
            CheckScriptRules(QString::fromUtf8(c.text), QString::fromUtf8(c.field), c.forward);
        if (c.refusal == nullptr) {
            // The streamed text is evaluated only when the expectation fails, that is when refusal
            // holds a value, so the dereference is valid.
            EXPECT_FALSE(refusal) << c.text << ": " << refusal->message.toStdString();
        } else {
            // Must be an ASSERT, since the next check dereferences refusal.
            ASSERT_TRUE(refusal) << c.text;
            EXPECT_TRUE(refusal->message.startsWith(QString::fromUtf8(c.refusal)))
                << refusal->message.toStdString();
        }
    }
}

TEST(ScriptChecks, ASyntaxErrorIsReportedAtItsLineAndColumnWithoutRunningAnything) {
    // The division by zero stands at the top level and would raise an error if the script were
    // run, so a clean result shows that it is only parsed.
    EXPECT_FALSE(ScriptSyntaxError(
        QStringLiteral("Function A()\n  A = CreateObject(\"x\")\nEnd Function\nx = 1 / 0")));
    const auto error =
        ScriptSyntaxError(QStringLiteral("Function A()\r\n  A = (1 + \r\nEnd Function"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("Errore di sintassi:"))) << error->toStdString();
    EXPECT_TRUE(error->contains(QStringLiteral("Line: 2"))) << error->toStdString();
    EXPECT_TRUE(error->contains(QStringLiteral("Column: "))) << error->toStdString();
    // The message closes with the faulty line, its trailing blank kept and its carriage return
    // dropped.
    EXPECT_TRUE(error->endsWith(QStringLiteral("Text:  A = (1 + "))) << error->toStdString();
    // One function twice in the scripts of one direction.
    EXPECT_TRUE(ScriptSyntaxError(
        QStringLiteral("Function A()\nEnd Function\nFunction A()\nEnd Function")));
}

GeneralScript stringToNumeric() {
    return {2, QStringLiteral("String to Numeric"),
            QStringLiteral("    if Not IsNumeric(DTSSource(\"??source??\")) then\r\n"
                           "        aa??destination?? = 0\r\n"
                           "    else\r\n"
                           "        aa??destination?? = CDbl(DTSSource(\"??source??\"))\r\n"
                           "    end if\r\n"
                           "    DTSDestination(\"??DESTINATION??\") = aa??destination??"),
            QStringLiteral("Dim aa??destination??")};
}

// The declaration comes first, outside the function, then the body wrapped in its Function and End
// Function lines.
TEST(GeneralScripts, ATemplateFilledForEachDirection) {
    EXPECT_EQ(GenerateGeneralScript(stringToNumeric(), QStringLiteral("Amount"),
                                    QStringLiteral("Price"), true),
              QStringLiteral("Dim aaAmount\r\n"
                             "Function Amount()\r\n"
                             "    if Not IsNumeric(DTSSource(\"Price\")) then\r\n"
                             "        aaAmount = 0\r\n"
                             "    else\r\n"
                             "        aaAmount = CDbl(DTSSource(\"Price\"))\r\n"
                             "    end if\r\n"
                             "    DTSDestination(\"Amount\") = aaAmount\r\n"
                             "End Function"));
    // Same arguments, other direction: Amount is now read and Price written, while the identifiers
    // still derive from Amount, as Amount_Back and aaAmount_Back.
    const QString back = GenerateGeneralScript(stringToNumeric(), QStringLiteral("Amount"),
                                               QStringLiteral("Price"), false);
    EXPECT_TRUE(back.startsWith(QStringLiteral("Dim aaAmount_Back\r\nFunction Amount_Back()")))
        << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("IsNumeric(DTSSource(\"Amount\"))")));
    EXPECT_TRUE(back.contains(QStringLiteral("DTSDestination(\"Price\") = aaAmount_Back")));

    GeneralScript withoutBody = stringToNumeric();
    // The body is optional; without one the result is empty rather than a function with nothing in
    // it.
    withoutBody.body.reset();
    EXPECT_TRUE(GenerateGeneralScript(withoutBody, QStringLiteral("Amount"), {}, true).isEmpty());
}

TEST(GeneralScripts, OddFieldNamesStillMakeOneValidScriptPerDirection) {
    // Two fields fed back from one source field, names with a blank and a quote: the
    // direction's scripts run together, so each must be valid and declare its own names.
    const QString unitPrice = GenerateGeneralScript(stringToNumeric(), QStringLiteral("Unit Price"),
                                                    QStringLiteral("O'Neil"), false);
    const QString cost = GenerateGeneralScript(stringToNumeric(), QStringLiteral("Cost"),
                                               QStringLiteral("O'Neil"), false);
    EXPECT_TRUE(unitPrice.contains(QStringLiteral("Function Unit_Price_Back()")));
    EXPECT_TRUE(unitPrice.contains(QStringLiteral("DTSSource(\"Unit Price\")")));
    EXPECT_TRUE(unitPrice.contains(QStringLiteral("DTSDestination(\"O'Neil\")")));
    // Joined as one script, a name built from the shared source field would be declared twice, and
    // a repeated function is a syntax error. The names come from the destination fields, so they
    // differ.
    const auto error = ScriptSyntaxError(unitPrice + QStringLiteral("\r\n") + cost);
    EXPECT_FALSE(error) << error.value_or(QString()).toStdString();
}

// Numbers are typed with a decimal comma and dots for thousands, so "1.234,5" gives 1234.5. Dates
// are typed day first and written year first, with seconds added to a time. A quote inside a
// string is doubled, and an impossible date such as 31/02 is refused.
TEST(DefaultValues, TheLiteralOfATypedValue) {
    const struct {
        const char* type;
        const char* typed;
        const char* literal;  // nullptr: refused
    } cases[] = {
        {"Numeric", "12,5", "12.5"},
        {"Numeric", "1.234,5", "1234.5"},
        {"Numeric", "-3", "-3"},
        {"Numeric", "abc", nullptr},
        {"String", "abc", "'abc'"},
        {"String", "l'uno", "'l''uno'"},
        {"String", "", "''"},
        {"Date", "01/02/2003", "#2003-02-01#"},
        {"Date", "01/02/2003 10:30", "#2003-02-01 10:30:00#"},
        {"Date", "31/02/2003", nullptr},
        {"Boolean", "-1", "-1"},
    };
    for (const auto& c : cases) {
        const auto literal =
            DefaultValueLiteral(QString::fromLatin1(c.type), QString::fromUtf8(c.typed),
                                QStringLiteral("'"), QStringLiteral("#"));
        if (c.literal == nullptr) {
            EXPECT_FALSE(literal) << c.typed;
        } else {
            EXPECT_EQ(literal.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.literal))
                << c.typed;
        }
    }
    // Reverses the literal for display: outer quotes removed, doubled ones made single.
    EXPECT_EQ(DisplayedDefaultValue(QStringLiteral("String"), QStringLiteral("'l''uno'"),
                                    QStringLiteral("'")),
              QStringLiteral("l'uno"));
    // Two quotes alone are the delimiters around no text, not one doubled quote.
    EXPECT_EQ(
        DisplayedDefaultValue(QStringLiteral("String"), QStringLiteral("''"), QStringLiteral("'")),
        QString());
}

// One pane is carried through the whole test, so each step starts from the positions the previous
// one left; reordering the drags changes the expected numbers.
TEST(ScriptPaneLayout, BarsStayWithinTheirLimitsAndTheColumnsFollow) {
    ScriptPaneGeometry pane;
    DragLeftBar(pane, 300);
    EXPECT_EQ(pane.leftBar.left(), 1200);
    DragLeftBar(pane, 11000);
    // The left bar stops 100 short of the right bar, which stands at 10230.
    EXPECT_EQ(pane.leftBar.left(), 10230 - 100);
    DragLeftBar(pane, 3000);
    ReleaseLeftBar(pane);
    EXPECT_EQ(pane.tree.width(), 3000 - 75);
    EXPECT_EQ(pane.script.left(), 3045);
    EXPECT_EQ(pane.script.width(), 10230 - 3045);
    // The check control is centred under the script: 7185 wide less its own 1980 leaves 5205, half
    // of that is 2602 in whole numbers, so its left edge is 5647.
    EXPECT_EQ(pane.check.left(), 3045 + (10230 - 3045 - 1980) / 2);
    EXPECT_EQ(pane.functions.left(), 10260);  // the right column stays

    DragRightBar(pane, 11900, 12120);
    // The right bar's outer limit depends on the width passed in: 12120 - 1200 = 10920.
    EXPECT_EQ(pane.rightBar.left(), 12120 - 1200);
    DragRightBar(pane, 1000, 12120);
    // The inner limit mirrors the left bar's: 3000 + 100.
    EXPECT_EQ(pane.rightBar.left(), 3100);
    DragRightBar(pane, 9000, 12120);
    ReleaseRightBar(pane);
    // The right-hand controls share one left edge, 45 past the bar, and one width, 2930. The list
    // column is 300 narrower, at 2630.
    for (const QRect& column : {pane.functionsHeading, pane.functions, pane.destHeading,
                                pane.destFields, pane.sourceHeading, pane.sourceFields}) {
        EXPECT_EQ(column.left(), 9045);
        EXPECT_EQ(column.width(), 12000 - 9045 - 25);
    }
    EXPECT_EQ(pane.listColumn, 12000 - 9045 - 25 - 300);
    EXPECT_EQ(pane.script.width(), 9000 - 3045);
    // Moving the right bar resizes the script but leaves the tree as the left bar set it.
    EXPECT_EQ(pane.tree.width(), 3000 - 75);
}

}  // namespace
