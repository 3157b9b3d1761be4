/*
 * Turns script text into a flat list of tokens in one left-to-right pass, stopping at the first
 * character or literal it can't accept. Each turn of the main loop looks at one character, and the
 * order of its tests decides between readings that start alike, such as a decimal point and a
 * member dot. Position, line number and the "blank seen" flag are shared by all branches, and
 * every token goes through one helper that stamps them on it. Literals are converted to values
 * here, while reserved words come out as ordinary identifiers in lower case, the form the
 * reserved-word lookup expects.
 */
#include "platform/vbscript/lexer.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

namespace platform::vbscript {
namespace {

bool isIdentifierStart(QChar c) {
    return c.isLetter();
}
// An underscore may continue a name but not start one, which leaves a lone underscore free to mean
// a line continuation.
bool isIdentifierPart(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

// A date literal is written month first whatever the locale, as in the language's sources.
bool dateLiteral(const QString& text, double& out) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:(\d{1,2})[/\-](\d{1,2})[/\-](\d{2,4}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const auto m = pattern.match(text);
    // Both halves of the pattern are optional, so blank text matches too; at least a month or an
    // hour must have been captured.
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) {
        return false;
    }
    double date = 0;
    if (m.capturedLength(1) > 0) {
        int year = m.captured(3).toInt();
        // Years of one or two digits are split at 30: 29 becomes 2029 and 30 becomes 1930. Longer
        // years are taken as written.
        if (m.capturedLength(3) <= 2) {
            year += year < 30 ? 2000 : 1900;
        }
        const QDate d(year, m.captured(1).toInt(), m.captured(2).toInt());
        // The pattern only limits the number of digits, so a date such as 2/30/2024 is rejected
        // here, before it is converted.
        if (!d.isValid()) {
            return false;
        }
        date = toOleDate(d.year(), d.month(), d.day());
    }
    if (m.capturedLength(4) > 0) {
        int hour = m.captured(4).toInt();
        if (m.capturedLength(7) > 0) {
            // The remainder makes 12 AM hour 0 and 12 PM hour 12; 1:30 PM becomes 13:30, a
            // fraction of 0.5625.
            hour = hour % 12 + (m.captured(7).toUpper() == QLatin1String("PM") ? 12 : 0);
        }
        const int minute = m.captured(5).toInt();
        const int second = m.captured(6).toInt();
        if (hour > 23 || minute > 59 || second > 59) {
            return false;
        }
        date += (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    }
    out = date;
    return true;
}

}  // namespace

// The match is exact and the list is in lower case, so callers pass the token's `text`, not its
// `spelling`.
bool isReserved(const QString& word) {
    static const QSet<QString> words = {
        QStringLiteral("and"),    QStringLiteral("byref"),    QStringLiteral("byval"),
        QStringLiteral("call"),   QStringLiteral("case"),     QStringLiteral("class"),
        QStringLiteral("const"),  QStringLiteral("dim"),      QStringLiteral("do"),
        QStringLiteral("each"),   QStringLiteral("else"),     QStringLiteral("elseif"),
        QStringLiteral("empty"),  QStringLiteral("end"),      QStringLiteral("eqv"),
        QStringLiteral("erase"),  QStringLiteral("exit"),     QStringLiteral("false"),
        QStringLiteral("for"),    QStringLiteral("function"), QStringLiteral("get"),
        QStringLiteral("goto"),   QStringLiteral("if"),       QStringLiteral("imp"),
        QStringLiteral("in"),     QStringLiteral("is"),       QStringLiteral("let"),
        QStringLiteral("loop"),   QStringLiteral("mod"),      QStringLiteral("new"),
        QStringLiteral("next"),   QStringLiteral("not"),      QStringLiteral("nothing"),
        QStringLiteral("null"),   QStringLiteral("on"),       QStringLiteral("option"),
        QStringLiteral("or"),     QStringLiteral("private"),  QStringLiteral("property"),
        QStringLiteral("public"), QStringLiteral("redim"),    QStringLiteral("rem"),
        QStringLiteral("select"), QStringLiteral("set"),      QStringLiteral("sub"),
        QStringLiteral("then"),   QStringLiteral("to"),       QStringLiteral("true"),
        QStringLiteral("until"),  QStringLiteral("wend"),     QStringLiteral("while"),
        QStringLiteral("with"),   QStringLiteral("xor"),
    };
    return words.contains(word);
}

// Appends to `tokens` without clearing it. On failure it returns false with `error` filled in, and
// the tokens read so far stay in the list.
bool tokenize(const QString& text, std::vector<Token>& tokens, ScriptError& error) {
    int line = 1;
    qsizetype lineStart = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool space = false;
    // Columns count from 1 and are measured from `lineStart`, so a branch must report its error
    // before it moves on to the next line. The constant false lets callers return the result
    // directly.
    const auto fail = [&](qsizetype at, int number, const QString& message) {
        error = ScriptError{line, static_cast<int>(at - lineStart) + 1, message, number};
        return false;
    };
    // `at` is where the token starts, not where reading stopped. The blank flag is used up here,
    // so it describes only the gap directly before this token.
    const auto push = [&](Token t, qsizetype at) {
        t.line = line;
        t.column = static_cast<int>(at - lineStart) + 1;
        t.spaceBefore = space;
        space = false;
        tokens.push_back(std::move(t));
    };
    const auto newLine = [&](qsizetype at) {
        Token t;
        t.kind = Tok::EndOfStatement;
        push(t, at);
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == ' ' || c == '\t' || c == QChar(0xA0)) {
            ++i;
            space = true;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // The token is pushed before the line counter moves, so it belongs to the line it
            // ends. Blank lines also yield one, so several can follow each other.
            newLine(i);
            // A CR LF pair counts as one line break; a CR or LF alone counts as one too.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
                ++i;
            }
            ++i;
            ++line;
            lineStart = i;
            continue;
        }
        // The line break is left unread, so the next turn still ends the statement that the
        // comment follows.
        if (c == '\'') {
            while (i < n && text[i] != '\r' && text[i] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == ':') {
            Token t;
            t.kind = Tok::EndOfStatement;
            // The text tells a colon from a line end, whose token has the same kind but no text.
            t.text = QStringLiteral(":");
            push(t, i);
            ++i;
            continue;
        }
        // Reached only when the underscore isn't part of a name: `total_` is read whole as an
        // identifier, so a continuation needs a blank or an operator before it.
        if (c == '_' && (i + 1 >= n || !isIdentifierPart(text[i + 1]))) {
            // A line continuation: only blanks may follow it on its line.
            qsizetype j = i + 1;
            while (j < n && (text[j] == ' ' || text[j] == '\t')) {
                ++j;
            }
            if (j < n && text[j] != '\r' && text[j] != '\n') {
                return fail(i, 1032, QStringLiteral("Invalid character"));
            }
            if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') {
                ++j;
            }
            // Skips the line break without pushing an end of statement, which is what joins the
            // two lines. The line counter still advances, so later positions stay right.
            i = j + 1;
            ++line;
            lineStart = i;
            space = true;
            continue;
        }
        const qsizetype start = i;
        if (isIdentifierStart(c) || c == '[') {
            Token t;
            t.kind = Tok::Identifier;
            if (c == '[') {
                const qsizetype close = text.indexOf(QLatin1Char(']'), i);
                if (close < 0) {
                    return fail(i, 1010, QStringLiteral("Expected identifier"));
                }
                t.spelling = text.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                while (i < n && isIdentifierPart(text[i])) {
                    ++i;
                }
                t.spelling = text.mid(start, i - start);
            }
            t.text = t.spelling.toLower();
            // Tested after the whole word is read, so `remark` stays a name, and so does `[rem]`
            // in brackets.
            if (t.text == QLatin1String("rem") && c != '[') {
                while (i < n && text[i] != '\r' && text[i] != '\n') {
                    ++i;
                }
                space = true;
                continue;
            }
            push(std::move(t), start);
            continue;
        }
        // A dot directly after an identifier is member access, so `a.5` doesn't start a number at
        // the dot, while `a .5` and `=.5` do.
        if (c.isDigit() || (c == '.' && i + 1 < n && text[i + 1].isDigit() &&
                            (tokens.empty() || tokens.back().kind != Tok::Identifier || space))) {
            bool isFloat = false;
            while (i < n && text[i].isDigit()) {
                ++i;
            }
            if (i < n && text[i] == '.') {
                isFloat = true;
                ++i;
                while (i < n && text[i].isDigit()) {
                    ++i;
                }
            }
            if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                qsizetype j = i + 1;
                if (j < n && (text[j] == '+' || text[j] == '-')) {
                    ++j;
                }
                // The exponent is taken only if a digit follows. In `2e+` the position stays at
                // the `e`, which is then read as a name.
                if (j < n && text[j].isDigit()) {
                    isFloat = true;
                    i = j;
                    while (i < n && text[i].isDigit()) {
                        ++i;
                    }
                }
            }
            const QString digits = text.mid(start, i - start);
            Token t;
            t.kind = Tok::Literal;
            const double d = digits.toDouble();
            // The digits alone choose the type: 2147483647 is an integer, while 2147483648 and 1.0
            // are floating-point. The bound also keeps the cast within range.
            if (!isFloat && d <= 2147483647.0) {
                t.value = Value::integer(static_cast<int32_t>(d));
            } else {
                t.value = Value::number(d);
            }
            if (i < n && (text[i] == '#' || text[i] == '!' || text[i] == '&' || text[i] == '@')) {
                ++i;  // a type suffix
            }
            push(std::move(t), start);
            continue;
        }
        if (c == '&' && i + 1 < n &&
            (text[i + 1] == 'h' || text[i + 1] == 'H' || text[i + 1] == 'o' ||
             text[i + 1] == 'O')) {
            const bool hex = text[i + 1].toLower() == 'h';
            qsizetype j = i + 2;
            while (j < n &&
                   (hex ? isxdigit(text[j].toLatin1()) != 0 : (text[j] >= '0' && text[j] <= '7'))) {
                ++j;
            }
            // Without a digit nothing is consumed, and `&` falls through to the operators: `a&obj`
            // is a concatenation, since `b` is no octal digit.
            if (j > i + 2) {
                bool ok = false;
                const qulonglong raw = text.mid(i + 2, j - i - 2).toULongLong(&ok, hex ? 16 : 8);
                Token t;
                t.kind = Tok::Literal;
                // Up to 32 bits are accepted; `ok` is false when the digits overflow even 64 bits.
                if (!ok || raw > 0xFFFFFFFFull) {
                    return fail(start, 1002, QStringLiteral("Syntax error"));
                }
                // &H8000 is -32768: the literal keeps the bits of the narrowest integer.
                if (raw <= 0xFFFF && (j < n && text[j] == '&') == false) {
                    t.value = Value::integer(static_cast<int16_t>(raw));
                } else {
                    t.value = Value::longValue(static_cast<int32_t>(static_cast<uint32_t>(raw)));
                }
                if (j < n && text[j] == '&') {
                    ++j;
                }
                i = j;
                push(std::move(t), start);
                continue;
            }
        }
        if (c == '"') {
            QString s;
            ++i;
            for (;;) {
                // A string can't cross a line end, so the line counter needs no update here. The
                // error points at the opening quote.
                if (i >= n || text[i] == '\r' || text[i] == '\n') {
                    return fail(start, 1033, QStringLiteral("Unterminated string constant"));
                }
                if (text[i] == '"') {
                    // A doubled quote stands for one quote in the text: `"a""b"` gives a"b. A
                    // single one closes the string.
                    if (i + 1 < n && text[i + 1] == '"') {
                        s += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i++];
            }
            Token t;
            t.kind = Tok::Literal;
            t.value = Value::string(std::move(s));
            push(std::move(t), start);
            continue;
        }
        if (c == '#') {
            const qsizetype close = text.indexOf(QLatin1Char('#'), i + 1);
            const qsizetype eol = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")), i + 1);
            double d = 0;
            // The closing mark must be on the same line, and what lies between must be a valid
            // date or time.
            if (close < 0 || (eol >= 0 && eol < close) ||
                !dateLiteral(text.mid(i + 1, close - i - 1), d)) {
                return fail(start, 1032, QStringLiteral("Invalid character"));
            }
            Token t;
            t.kind = Tok::Literal;
            t.value = Value::date(d);
            i = close + 1;
            push(std::move(t), start);
            continue;
        }
        static const QString twoChar[] = {QStringLiteral("<>"), QStringLiteral("<="),
                                          QStringLiteral(">="), QStringLiteral("=<"),
                                          QStringLiteral("=>")};
        QString op;
        // Pairs are tried before single characters, or `<=` would split into two operators. The
        // reversed forms `=<` and `=>` are stored in the usual spelling, so later code meets only
        // one of each.
        for (const QString& two : twoChar) {
            if (text.mid(i, 2) == two) {
                op = two == QLatin1String("=<")   ? QStringLiteral("<=")
                     : two == QLatin1String("=>") ? QStringLiteral(">=")
                                                  : two;
                break;
            }
        }
        if (op.isEmpty() && QStringLiteral("+-*/\\^&=<>(),.").contains(c)) {
            op = QString(c);
        }
        if (op.isEmpty()) {
            return fail(i, 1032, QStringLiteral("Invalid character"));
        }
        Token t;
        t.kind = Tok::Operator;
        t.text = op;
        // The normalized spelling is as long as the one in the text, so its size is the right
        // step.
        i += op.size();
        push(std::move(t), start);
    }
    // Closes the last statement even when the text has no final line break. Empty text therefore
    // gives an end of statement followed by the end of text.
    newLine(i);
    Token end;
    end.kind = Tok::EndOfText;
    push(std::move(end), i);
    return true;
}

}  // namespace platform::vbscript
