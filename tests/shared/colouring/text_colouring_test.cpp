/*
 * Runs the SQL and script highlighters over short texts and compares the colour of chosen words,
 * character by character. A test builds a document with a highlighter on it and hands a table of
 * cases to expectColours, which has coloursOf refill the document for each case and read the
 * formats back from the layout. Expected colours mostly come from the highlighter's own colour
 * functions, so a new palette needs no change here.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "corvane/shared/text_colouring.h"

namespace {

// The colour of every character of a one-line text after colouring; black where nothing
// was given.
QList<QColor> coloursOf(QueryHighlighter& highlighter, QTextDocument& document,
                        const QString& text) {
    // Replacing the text drops the previous case, so one document serves a whole table. Only the
    // first block is read below, which is why the texts must be one line long.
    document.setPlainText(text);
    highlighter.rehighlight();
    QList<QColor> colours(text.size(), QColor(Qt::black));
    const QTextBlock block = document.firstBlock();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        // A format is a run with a start and a length; the second bound keeps a run that reaches
        // past the text from indexing outside the list.
        for (int i = range.start; i < range.start + range.length && i < text.size(); ++i) {
            colours[i] = range.format.foreground().color();
        }
    }
    return colours;
}

struct Case {
    const char* text;
    const char* word;  // the part looked at: its first occurrence
    QColor colour;
};

void expectColours(QueryHighlighter& highlighter, QTextDocument& document,
                   std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const int at = static_cast<int>(text.indexOf(QString::fromUtf8(c.word)));
        // A word that is not in its text is a slip in the table. The assertion leaves this helper,
        // so the cases after it are not run.
        ASSERT_GE(at, 0) << c.text;
        const QList<QColor> colours = coloursOf(highlighter, document, text);
        // qstrlen counts UTF-8 bytes while the list is indexed by QChar; the two agree because the
        // words looked at are plain ASCII.
        for (int i = at; i < at + static_cast<int>(qstrlen(c.word)); ++i) {
            EXPECT_EQ(colours[i], c.colour) << c.text << " at " << i;
        }
    }
}

const QColor kBlack(Qt::black);

// Surroundings decide as much as spelling: "null" is coloured after "is" but not right after "=",
// and "order" after a dot stays black. A doubled apostrophe does not end a text, so "it''s from"
// is one run.
TEST(SqlColouring, WholeWordsTextsAndComments) {
    QTextDocument document;
    SqlHighlighter highlighter(&document);
    expectColours(highlighter, document,
                  {
                      {"select a from t", "select", QueryHighlighter::keywordColour()},
                      {"SELECT a FROM t", "FROM", QueryHighlighter::keywordColour()},
                      {"Select count(a) from t", "count", QueryHighlighter::functionColour()},
                      {"where a is null", "null", QueryHighlighter::operatorColour()},
                      {"select t.order from t", "order", kBlack},
                      {"where a=null", "null", kBlack},
                      {"select selected from t", "selected", kBlack},
                      {"select 'from here' as x", "from here", QueryHighlighter::textColour()},
                      {"select 'it''s from' as x", "it''s from", QueryHighlighter::textColour()},
                      {"select a -- from t", "-- from t", QueryHighlighter::commentColour()},
                      {"select /* where */ a", "/* where */", QueryHighlighter::commentColour()},
                      {"select a /* x */ from t", "from", QueryHighlighter::keywordColour()},
                  });
}

TEST(SqlColouring, ABlockCommentRunsOverLines) {
    QTextDocument document;
    SqlHighlighter highlighter(&document);
    document.setPlainText(QStringLiteral("select /* one\nwhere two */ from t"));
    highlighter.rehighlight();
    const QTextBlock second = document.firstBlock().next();
    QColor where;
    QColor from;
    for (const QTextLayout::FormatRange& range : second.layout()->formats()) {
        if (range.start == 0) {
            where = range.format.foreground().color();
        }
        if (range.start <= 13 && range.start + range.length > 13) {
            from = range.format.foreground().color();
        }
    }
    EXPECT_EQ(where, QueryHighlighter::commentColour());
    EXPECT_EQ(from, QueryHighlighter::keywordColour());
}

// An apostrophe inside a quoted text must not open a comment, and an underscore belongs to the
// word, so "Trim_y" is not "Trim". Likewise "remains" must not be taken for a "Rem" comment.
TEST(ScriptColouring, KeywordsFieldWordsTextsAndComments) {
    QTextDocument document;
    ScriptHighlighter highlighter(&document);
    expectColours(
        highlighter, document,
        {
            {"Function Price()", "Function", QueryHighlighter::keywordColour()},
            {"x = UCase(y)", "UCase", QueryHighlighter::keywordColour()},
            {"x = lower(y)", "lower", QueryHighlighter::functionColour()},
            {"DestinationField(\"a\") = 1", "DestinationField", QueryHighlighter::fieldColour()},
            {"x = SourceField(\"a\")", "SourceField", QueryHighlighter::fieldColour()},
            {"x = \"if then\"", "if then", QueryHighlighter::textColour()},
            {"x = 1 ' if then", "' if then", QueryHighlighter::commentColour()},
            {"Rem if then", "Rem if then", QueryHighlighter::commentColour()},
            {"x = \"it's\" ' note", "' note", QueryHighlighter::commentColour()},
            {"x = \"it's\" ' note", "\"it's\"", QueryHighlighter::textColour()},
            {"x = Trim_y", "Trim_y", kBlack},
            {"x = remains", "remains", kBlack},
        });
}

TEST(ScriptColouring, AWordAddedTwiceKeepsItsFirstColour) {
    QTextDocument document;
    ScriptHighlighter highlighter(&document);
    EXPECT_TRUE(highlighter.AddWord(QStringLiteral("Pump"), Qt::red));
    // "IF" is refused because the list already holds that word in another case; the red passed
    // here must therefore not show up on "if" below.
    EXPECT_FALSE(highlighter.AddWord(QStringLiteral("IF"), Qt::red));
    expectColours(
        highlighter, document,
        {{"Pump x", "Pump", QColor(Qt::red)}, {"if x", "if", QueryHighlighter::keywordColour()}});
}

// The pair "\r\n" has to be taken as one line end, otherwise "a\r\nb" would come out with an empty
// line in the middle.
TEST(BoxLineEnds, EveryLineEndBecomesALineFeed) {
    EXPECT_EQ(BoxLineEnds(QStringLiteral("a\r\nb\rc\nd\r\n")), QStringLiteral("a\nb\nc\nd\n"));
}

}  // namespace
