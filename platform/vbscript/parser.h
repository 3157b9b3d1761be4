#pragma once

#include <QString>
#include <memory>

#include "platform/vbscript/ast.h"
#include "platform/vbscript/script.h"

namespace platform::vbscript {

// The tree of `text` with every name resolved; nothing with `error` at the first fault.
std::unique_ptr<Program> parseProgram(const QString& text, ScriptError& error);

}  // namespace platform::vbscript
