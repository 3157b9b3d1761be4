/*
 * Splits SQL text into tokens and offers helpers for names and parenthesized lists. tokenize drops
 * blanks and comments but records where each token begins and ends in the original text, which
 * lets callers cut pieces out of a statement without rewriting the rest. The list functions work
 * on token indexes, so parentheses inside strings or quoted names do not disturb them. quoteName
 * writes names in a form that tokenize and Token::name() read back unchanged.
 */
#include "platform/jet/sql_tokens.h"

namespace platform::jet::sql {

namespace {

// Everything from 0x80 up counts as a letter, as in SQLite's own tokenizer.
bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool isWordPart(QChar c) {
    return isWordStart(c) || c.isDigit() || c == u'$';
}

// The offset just past a quoted run that starts at begin with the given closing quote;
// a doubled closing quote stands for itself (except in brackets). -1 when unterminated.
qsizetype endOfQuoted(const QString& text, qsizetype begin, QChar close, bool doubling) {
    for (qsizetype i = begin + 1; i < text.size(); ++i) {
        if (text[i] != close) {
            continue;
        }
        // In 'a''b' the quotes at 2 and 3 are a pair and are stepped over; the one at 5 closes the
        // run, and the result is 6.
        if (doubling && i + 1 < text.size() && text[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

}  // namespace

// A quoted name does not match even if it spells a keyword: [NOT] is a name, NOT a word.
bool Token::isWord(QStringView keyword) const {
    return kind == Kind::Word && QStringView(text).compare(keyword, Qt::CaseInsensitive) == 0;
}

QString Token::name() const {
    // Strings are returned with their quotes, like words, numbers and symbols; unquoting applies
    // to names alone.
    if (kind != Kind::QuotedName) {
        return text;
    }
    const QString inner = text.mid(1, text.size() - 2);
    const QChar open = text.front();
    if (open == u'[') {
        return inner;
    }
    // Names in double quotes or backticks write their own quote character twice, so pairs shrink
    // to one. Brackets have no such escape and returned above.
    QString doubled(2, open);
    return QString(inner).replace(doubled, QString(open));
}

std::optional<QList<Token>> tokenize(const QString& statement, QString* error) {
    QList<Token> tokens;
    const qsizetype size = statement.size();
    qsizetype i = 0;
    auto fail = [&](const QString& reason) -> std::optional<QList<Token>> {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    };
    while (i < size) {
        const QChar c = statement[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments are tested before symbols, or '-' and '/' would come out as tokens. A line
        // comment without a line break runs to the end of the text.
        if (c == u'-' && i + 1 < size && statement[i + 1] == u'-') {
            const qsizetype lineEnd = statement.indexOf(u'\n', i);
            i = lineEnd < 0 ? size : lineEnd + 1;
            continue;
        }
        if (c == u'/' && i + 1 < size && statement[i + 1] == u'*') {
            const qsizetype commentEnd = statement.indexOf(QLatin1String("*/"), i + 2);
            if (commentEnd < 0) {
                return fail(QStringLiteral("Unterminated comment in the SQL statement."));
            }
            i = commentEnd + 2;
            continue;
        }
        Token token;
        token.begin = i;
        if (c == u'[' || c == u'"' || c == u'`' || c == u'\'') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = endOfQuoted(statement, i, close, c != u'[');
            if (end < 0) {
                return fail(QStringLiteral("Unterminated quote in the SQL statement: %1")
                                .arg(statement.mid(i, 40)));
            }
            token.kind = c == u'\'' ? Token::Kind::String : Token::Kind::QuotedName;
            token.end = end;
        } else if (isWordStart(c)) {
            qsizetype end = i + 1;
            while (end < size && isWordPart(statement[end])) {
                ++end;
            }
            token.kind = Token::Kind::Word;
            token.end = end;
        } else if (c.isDigit() || (c == u'.' && i + 1 < size && statement[i + 1].isDigit())) {
            // Digits and dots are taken as they come, without checking the form, and a sign is a
            // separate symbol: "-5" gives two tokens.
            qsizetype end = i + 1;
            while (end < size && (statement[end].isDigit() || statement[end] == u'.')) {
                ++end;
            }
            // The exponent joins the number only if a digit follows: "1e+5" is one token, while
            // "1e+" splits into 1, e and +.
            if (end < size && (statement[end] == u'e' || statement[end] == u'E')) {
                qsizetype exponent = end + 1;
                if (exponent < size &&
                    (statement[exponent] == u'+' || statement[exponent] == u'-')) {
                    ++exponent;
                }
                if (exponent < size && statement[exponent].isDigit()) {
                    end = exponent;
                    while (end < size && statement[end].isDigit()) {
                        ++end;
                    }
                }
            }
            token.kind = Token::Kind::Number;
            token.end = end;
        } else {
            // Symbols are one character long, so "<=" arrives as two tokens.
            token.kind = Token::Kind::Symbol;
            token.end = i + 1;
        }
        token.text = statement.mid(token.begin, token.end - token.begin);
        tokens << token;
        i = token.end;
    }
    return tokens;
}

// The index of the symbol that closes the parenthesis opened at tokens[open]; -1 if none.
qsizetype matchingParenthesis(const QList<Token>& tokens, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol(u'(')) {
            ++depth;
        } else if (tokens[i].isSymbol(u')') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// The names listed in the parentheses opened at tokens[open]: "([a], b DESC)" -> a, b.
QStringList nameList(const QList<Token>& tokens, qsizetype open) {
    QStringList names;
    // Without a closing parenthesis close is -1, the loop does not run and the list is empty.
    const qsizetype close = matchingParenthesis(tokens, open);
    bool expectName = true;
    int depth = 0;
    for (qsizetype i = open + 1; i < close; ++i) {
        const Token& token = tokens[i];
        if (token.isSymbol(u'(')) {
            ++depth;
        } else if (token.isSymbol(u')')) {
            --depth;
        } else if (depth == 0 && token.isSymbol(u',')) {
            expectName = true;
        } else if (expectName && depth == 0) {
            names << token.name();
            expectName = false;
        }
    }
    return names;
}

QString quoteName(const QString& name) {
    // A ']' cannot be escaped within brackets, so such a name goes into double quotes with inner
    // ones doubled: a]"b becomes "a]""b".
    if (!name.contains(u']')) {
        return u'[' + name + u']';
    }
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

}  // namespace platform::jet::sql
