#pragma once

#include <QString>
#include <vector>

#include "platform/vbscript/script.h"
#include "platform/vbscript/value.h"

// The words, numbers, texts and signs of a script, each with where it starts.
namespace platform::vbscript {

enum class Tok {
    Identifier,      // `text` in lower case, `spelling` as written; keywords too
    Literal,         // `value`
    Operator,        // `text`: + - * / \ ^ & = <> < > <= >= ( ) , .
    EndOfStatement,  // a line break or ':'
    EndOfText,
};

struct Token {
    Tok kind = Tok::EndOfText;
    QString text;
    QString spelling;
    Value value;
    int line = 1;
    int column = 1;
    bool spaceBefore = false;  // "a (b)" and "a(b)" differ in a call statement
    bool is(const char* word) const {
        return (kind == Tok::Identifier || kind == Tok::Operator) && text == QLatin1String(word);
    }
};

// The tokens of `text`; false with `error` at the first character that starts none.
bool tokenize(const QString& text, std::vector<Token>& tokens, ScriptError& error);

// Whether `word` (lower case) is reserved and cannot name a variable.
bool isReserved(const QString& word);

}  // namespace platform::vbscript
