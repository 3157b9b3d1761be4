#pragma once

#include <QString>
#include <vector>

#include "platform/vbscript/value.h"

// The functions and constants the language brings with it.
namespace platform::vbscript {

class Interpreter;

struct Builtin {
    const char* name;  // lower case
    int minArguments;
    int maxArguments;
    Value (*run)(Interpreter& interpreter, std::vector<Value>& arguments);
};

// The function of that (lower-case) name; nullptr when the language has none.
const Builtin* findBuiltin(const QString& name);
// The constant of that (lower-case) name (vbCrLf, vbString, DTSTransformStat_OK, ...).
bool findConstant(const QString& name, Value& value);

}  // namespace platform::vbscript
