/*
 * Colours the text of an SQL or script box one line at a time. The constructors of the two
 * highlighters fill a table from lower-cased word to colour and build one regular expression from
 * its words; Qt then calls highlightBlock for a line to be coloured. That method scans the line
 * for quoted texts and comments, then colours listed words that start outside them, and paints the
 * texts and comments last. The block state carries an open block comment from line to line. A
 * change to the word table shows only after the pattern has been rebuilt.
 */
#include "corvane/shared/text_colouring.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextCharFormat>
#include <algorithm>

namespace {

// Texts and comments are told apart by a small scanner; what it finds outside them is left
// to the word pattern. Block state 1 means "inside a /* */ comment" at the line's end.
constexpr int kInBlockComment = 1;

// The SQL words that get a colour at all. The two lists below only choose a different colour for
// some of them, so a word added there must stand here too, in the same letter case.
const char* const kSqlWords[] = {"select",    "distinct",
                                 "union",     "all",
                                 "insert",    "where",
                                 "as",        "group",
                                 "by",        "order",
                                 "left",      "right",
                                 "inner",     "join",
                                 "from",      "having",
                                 "outer",     "Case",
                                 "else",      "begin",
                                 "end",       "when",
                                 "on",        "and",
                                 "or",        "null",
                                 "count",     "cast",
                                 "convert",   "then",
                                 "is",        "max",
                                 "min",       "ltrim",
                                 "rtrim",     "trim",
                                 "iif",       "in",
                                 "not",       "str",
                                 "replace",   "true",
                                 "false",     "asc",
                                 "desc",      "like",
                                 "sum",       "lower",
                                 "upper",     "char",
                                 "binary",    "bit",
                                 "datetime",  "decimal",
                                 "float",     "image",
                                 "int",       "money",
                                 "nchar",     "ntext",
                                 "numeric",   "nvarchar",
                                 "real",      "smalldatetime",
                                 "smallint",  "smallmoney",
                                 "text",      "timestamp",
                                 "tinyint",   "uniqueidentifier",
                                 "VarBinary", "Varchar",
                                 "double",    "memo",
                                 "long",      "longbinary",
                                 "single",    "short",
                                 "byte",      "create",
                                 "table",     "update",
                                 "into",      "delete",
                                 "values"};
// Tested before the operators, so a word put in both lists would take the function colour.
const char* const kSqlFunctions[] = {"left", "Case",    "else",  "end",   "count",
                                     "cast", "convert", "ltrim", "rtrim", "trim",
                                     "str",  "replace", "sum",   "lower", "upper"};
const char* const kSqlOperators[] = {"join", "outer", "null", "in", "not", "like"};

// The order has no effect on matching, since rebuildPattern sorts by length. The ScriptHighlighter
// constructor picks out lower, upper and the two field words by their exact spelling here.
const char* const kScriptWords[] = {"and",
                                    "abs",
                                    "array",
                                    "asc",
                                    "atn",
                                    "call",
                                    "case",
                                    "cbool",
                                    "cbyte",
                                    "ccur",
                                    "cdate",
                                    "cdbl",
                                    "chr",
                                    "cint",
                                    "clng",
                                    "const",
                                    "cos",
                                    "close",
                                    "createobject",
                                    "Csng",
                                    "Cstr",
                                    "date",
                                    "dateadd",
                                    "datediff",
                                    "datepart",
                                    "dateserial",
                                    "datevalue",
                                    "day",
                                    "dim",
                                    "do",
                                    "each",
                                    "else",
                                    "elseif",
                                    "empty",
                                    "end",
                                    "eqv",
                                    "erase",
                                    "err",
                                    "exit",
                                    "exp",
                                    "false",
                                    "file",
                                    "filter",
                                    "fix",
                                    "for",
                                    "formatcurrency",
                                    "formatdatetime",
                                    "formatnumber",
                                    "formatpercent",
                                    "function",
                                    "getobject",
                                    "hex",
                                    "hour",
                                    "if",
                                    "iif",
                                    "imp",
                                    "instr",
                                    "instrrev",
                                    "int",
                                    "is",
                                    "isarray",
                                    "isdate",
                                    "isempty",
                                    "isnumeric",
                                    "isobject",
                                    "join",
                                    "lbound",
                                    "lcase",
                                    "left",
                                    "len",
                                    "loadpicture",
                                    "log",
                                    "loop",
                                    "ltrim",
                                    "max",
                                    "mid",
                                    "min",
                                    "minute",
                                    "mod",
                                    "month",
                                    "monthname",
                                    "msgbox",
                                    "new",
                                    "next",
                                    "not",
                                    "nothing",
                                    "now",
                                    "null",
                                    "object",
                                    "oct",
                                    "on",
                                    "error",
                                    "open",
                                    "or",
                                    "private",
                                    "preserve",
                                    "public",
                                    "randomize",
                                    "redim",
                                    "replace",
                                    "rgb",
                                    "resume",
                                    "return",
                                    "right",
                                    "rnd",
                                    "round",
                                    "rtrim",
                                    "scriptengine",
                                    "scriptenginebuildversion",
                                    "scriptenginemajorversion",
                                    "scriptengineminorversion",
                                    "second",
                                    "select",
                                    "set",
                                    "sgn",
                                    "sin",
                                    "space",
                                    "split",
                                    "sqr",
                                    "strcomp",
                                    "string",
                                    "strreverse",
                                    "sub",
                                    "tan",
                                    "then",
                                    "time",
                                    "timeserial",
                                    "timevalue",
                                    "to",
                                    "trim",
                                    "true",
                                    "typename",
                                    "ubound",
                                    "ucase",
                                    "until",
                                    "vartype",
                                    "weekday",
                                    "weekdayname",
                                    "wend",
                                    "while",
                                    "xor",
                                    "year",
                                    "lower",
                                    "upper",
                                    "DestinationField",
                                    "SourceField",
                                    "values"};

// The array length is deduced from the argument, so the lists need no end marker and can grow
// freely. The comparison is case-sensitive: "Case" is found because both SQL lists spell it with a
// capital, whereas "case" would fall through to the keyword colour.
template <std::size_t N>
bool listed(const char* const (&list)[N], const char* word) {
    for (const char* entry : list) {
        if (qstrcmp(entry, word) == 0) {
            return true;
        }
    }
    return false;
}

// Used only for the character after Rem; the listed words get their edges from the pattern in
// rebuildPattern.
bool isWordEdge(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'(' || c == u')' ||
           c == u',';
}

}  // namespace

// Read from the palette at each call, but the SqlHighlighter constructor stores the result with
// the word, so a later palette change does not reach a highlighter that already exists.
QColor QueryHighlighter::operatorColour() {
    return QGuiApplication::palette().color(QPalette::Dark);
}

QueryHighlighter::QueryHighlighter(QTextDocument* document, Syntax syntax)
    : QSyntaxHighlighter(document), syntax_(std::move(syntax)) {}

// For adding a word to a finished highlighter. Each successful call rebuilds the pattern and
// recolours the whole document, which is why the constructors use addWordQuietly for their long
// lists.
bool QueryHighlighter::AddWord(const QString& word, const QColor& colour) {
    if (!addWordQuietly(word, colour)) {
        return false;
    }
    // Must come before rehighlight, because highlightBlock matches against the pattern and would
    // otherwise miss the new word.
    rebuildPattern();
    rehighlight();
    return true;
}

// Keeps the colour table and the word list in step: a word enters both or neither. The caller has
// to run rebuildPattern afterwards.
bool QueryHighlighter::addWordQuietly(const QString& word, const QColor& colour) {
    const QString key = word.toLower();
    // An empty word would become an empty alternative in the pattern and match between characters.
    // A word differing only in letter case counts as present, as the key is lower-cased.
    if (word.isEmpty() || colours_.contains(key)) {
        return false;
    }
    colours_.insert(key, colour);
    words_.append(word);
    return true;
}

void QueryHighlighter::rebuildPattern() {
    QStringList escaped;
    // Longer words first, so that "scriptengine" does not hide "scriptenginebuildversion".
    QStringList ordered = words_;
    // The sort works on a copy, so words_ keeps the order of adding; words of equal length also
    // stay in that order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& word : ordered) {
        // Escaped so that a word given to AddWord with characters such as a dot or a bracket is
        // matched literally.
        escaped.append(QRegularExpression::escape(word));
    }
    // The double negatives read "no neighbour other than a blank, parenthesis or comma", which
    // also holds at either end of the line. Being lookarounds, they consume nothing, so in "not
    // in" the single blank serves as the edge of both words. In "max(id)" the word max matches; in
    // "dbo.left" the dot stops left.
    pattern_ = QRegularExpression(
        QStringLiteral("(?<![^\\s(),])(") + escaped.join(u'|') + QStringLiteral(")(?![^\\s(),])"),
        QRegularExpression::CaseInsensitiveOption);
}

// Works in two passes: the scan fills the spans from left to right without overlaps, then the
// formats are set. The order of tests in the scan decides what wins: an open block comment, then a
// quote, then a line comment, then the start of a block comment. So -- inside a text opens no
// comment, and a quote inside a comment opens no text.
void QueryHighlighter::highlightBlock(const QString& text) {
    // Spans of texts and comments, found left to right; the rest is code.
    struct Span {
        int start;
        int length;
        bool comment;
    };
    QList<Span> spans;
    int i = 0;
    const int n = static_cast<int>(text.size());
    // The first line has no previous state (Qt reports -1) and so starts outside a comment.
    bool inBlock = previousBlockState() == kInBlockComment;
    // The state is set on every pass, because Qt goes on to recolour the next line when it
    // changes. Closing a comment thus recolours the lines below that had been inside it.
    setCurrentBlockState(0);
    bool statementStart = true;
    while (i < n) {
        if (inBlock) {
            const int close = static_cast<int>(text.indexOf(QStringLiteral("*/"), i));
            const int end = close < 0 ? n : close + 2;
            spans.append({i, end - i, true});
            i = end;
            inBlock = close < 0;
            continue;
        }
        const QChar c = text.at(i);
        if (c == syntax_.quote) {
            int j = i + 1;
            while (j < n) {
                if (text.at(j) == syntax_.quote) {
                    // A doubled quote is part of the text, so both characters are skipped. In
                    // 'it''s' the pair at 3 and 4 is passed over and the quote at 6 ends the text,
                    // giving one span of length 7.
                    if (j + 1 < n && text.at(j + 1) == syntax_.quote) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            // A text left open runs to the end of the line and no further: only block comments are
            // carried over in the block state.
            spans.append({i, j - i, false});
            i = j;
            statementStart = false;
            continue;
        }
        bool lineComment = false;
        for (const QString& starter : syntax_.lineComments) {
            if (text.mid(i, starter.size()) == starter) {
                lineComment = true;
            }
        }
        // Rem counts only as the first word of a statement and with an edge or the line's end
        // after it, so "Remove" stays code. In "x = 1 : Rem note" the colon sets statementStart
        // again and the blank leaves it set.
        if (syntax_.remComments && statementStart &&
            text.mid(i, 3).compare(QStringLiteral("rem"), Qt::CaseInsensitive) == 0 &&
            (i + 3 == n || isWordEdge(text.at(i + 3)))) {
            lineComment = true;
        }
        if (lineComment) {
            spans.append({i, n - i, true});
            break;
        }
        if (syntax_.blockComments && text.mid(i, 2) == QStringLiteral("/*")) {
            inBlock = true;
            spans.append({i, 2, true});
            i += 2;
            continue;
        }
        if (c == u':') {
            statementStart = true;
        } else if (!c.isSpace()) {
            statementStart = false;
        }
        ++i;
    }
    // Reached with inBlock still true on an empty line within a comment as well, where the loop
    // never runs, so the comment passes through blank lines.
    if (inBlock) {
        setCurrentBlockState(kInBlockComment);
    }

    auto inSpan = [&spans](int at) {
        for (const Span& span : spans) {
            if (at >= span.start && at < span.start + span.length) {
                return true;
            }
        }
        return false;
    };
    // With no words the pattern is empty and would give matches of no length.
    if (!words_.isEmpty()) {
        for (auto it = pattern_.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const int start = static_cast<int>(match.capturedStart(1));
            // Testing the start is enough to leave out keywords within texts and comments.
            if (inSpan(start)) {
                continue;
            }
            // The match may have any letter case, while the table is keyed by lower-cased word.
            setFormat(start, static_cast<int>(match.capturedLength(1)),
                      colours_.value(match.captured(1).toLower()));
        }
    }
    QTextCharFormat textFormat;
    textFormat.setForeground(textColour());
    QTextCharFormat commentFormat;
    commentFormat.setForeground(commentColour());
    commentFormat.setFontItalic(true);
    // Painted after the words, so wherever the two overlap the text or comment format stands.
    for (const Span& span : spans) {
        setFormat(span.start, span.length, span.comment ? commentFormat : textFormat);
    }
}

SqlHighlighter::SqlHighlighter(QTextDocument* document)
    : QueryHighlighter(document, Syntax{u'\'', {QStringLiteral("--")}, true, false}) {
    // A word in neither special list becomes a keyword; max, for instance, takes the keyword
    // colour and sum the function colour.
    for (const char* word : kSqlWords) {
        const QColor colour = listed(kSqlFunctions, word)   ? functionColour()
                              : listed(kSqlOperators, word) ? operatorColour()
                                                            : keywordColour();
        addWordQuietly(QString::fromLatin1(word), colour);
    }
    // Once for the whole list. Until this runs, the words just added are in the table but not in
    // the pattern.
    rebuildPattern();
}

ScriptHighlighter::ScriptHighlighter(QTextDocument* document)
    : QueryHighlighter(document, Syntax{u'"', {QStringLiteral("'")}, false, true}) {
    for (const char* word : kScriptWords) {
        const QString name = QString::fromLatin1(word);
        const QColor colour =
            name == QLatin1String("lower") || name == QLatin1String("upper") ? functionColour()
            : name == QLatin1String("DestinationField") || name == QLatin1String("SourceField")
                ? fieldColour()
                : keywordColour();
        addWordQuietly(name, colour);
    }
    rebuildPattern();
}

QString BoxLineEnds(const QString& text) {
    QString result = text;
    // The pairs have to go first: replacing single carriage returns before them would turn each CR
    // LF into two line feeds. "a\r\nb\rc" becomes "a\nb\nc".
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}
