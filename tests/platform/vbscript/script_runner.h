#pragma once

#include <QString>

#include "platform/vbscript/script.h"

// Runs small scripts and renders what they give as text a table can hold.
namespace vbscript_test {

// "Kind text" of the value of `expression` ("Double 12,5", "Null", "Empty"), or
// "error N" when evaluating it fails.
QString evaluate(const QString& expression);

// What Function Main of `script` returns, rendered as above; "parse L:C message" when the
// text does not parse, "error N L:C" when the call fails.
QString runMain(const QString& script, platform::vbscript::Context& context);
QString runMain(const QString& script);

}  // namespace vbscript_test
