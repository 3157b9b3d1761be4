#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Just enough of an SQL tokenizer to read and rewrite table definitions: words, quoted
// names ([x], "x", `x`), string literals, numbers and single-character symbols, each with
// its place in the statement. Blanks and comments are skipped.
namespace platform::jet::sql {

struct Token {
    enum class Kind { Word, QuotedName, String, Number, Symbol };
    Kind kind = Kind::Symbol;
    QString text;         // as written, quotes included
    qsizetype begin = 0;  // offset of the first character in the statement
    qsizetype end = 0;    // offset just past the last character

    // A bare word equal to keyword, without regard to case.
    bool isWord(QStringView keyword) const;
    bool isSymbol(QChar symbol) const { return kind == Kind::Symbol && text.front() == symbol; }
    bool isName() const { return kind == Kind::Word || kind == Kind::QuotedName; }
    // The name a word or quoted name stands for: [a b] -> a b, "x""y" -> x"y.
    QString name() const;
};

// The tokens of a statement; nullopt, with the reason in error, for an unterminated quote
// or comment.
std::optional<QList<Token>> tokenize(const QString& statement, QString* error = nullptr);

// The index of the symbol that closes the parenthesis opened at tokens[open]; -1 if none.
qsizetype matchingParenthesis(const QList<Token>& tokens, qsizetype open);

// The names listed in the parentheses opened at tokens[open]: "([a], b DESC)" -> a, b.
QStringList nameList(const QList<Token>& tokens, qsizetype open);

// A name written so that SQLite reads it back unchanged: [name], or "name" when it holds a
// closing bracket.
QString quoteName(const QString& name);

}  // namespace platform::jet::sql
