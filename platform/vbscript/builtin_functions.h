#pragma once

#include <vector>

#include "platform/vbscript/builtins.h"

// The built-in functions by family; builtins.cpp indexes them by name.
namespace platform::vbscript {

const std::vector<Builtin>& stringFunctions();
const std::vector<Builtin>& conversionFunctions();
const std::vector<Builtin>& mathFunctions();
const std::vector<Builtin>& dateFunctions();

// Shared by the families: argument `i` when given (not Empty), else `fallback`.
inline bool given(const std::vector<Value>& a, size_t i) {
    return i < a.size() && !a[i].isEmpty();
}

}  // namespace platform::vbscript
