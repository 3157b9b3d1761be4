#pragma once

#include "platform/vbscript/ast.h"
#include "platform/vbscript/script.h"

namespace platform::vbscript {

// Resolves every name of `program` to its variable slot, procedure, built-in or the host;
// false with `error` for a fault only visible with the whole text (a procedure twice).
bool link(Program& program, ScriptError& error);

}  // namespace platform::vbscript
