/*
 * Runs script text by parsing it and calling Main, and turns any outcome into one string: the
 * value, Empty, Null, a call error or a parse error. evaluate wraps an expression in a Main that
 * classifies its value and hands that to runMain; the overload without a Context supplies a new
 * one for the single run.
 */
#include "script_runner.h"

namespace vbscript_test {

using platform::vbscript::Context;
using platform::vbscript::Script;
using platform::vbscript::ScriptError;

QString evaluate(const QString& expression) {
    const QString script = QStringLiteral(
                               "Function Main()\n"
                               "  Dim v\n"
                               "  v = %1\n"
                               "  If IsNull(v) Then\n"
                               "    Main = \"Null\"\n"
                               "  ElseIf IsEmpty(v) Then\n"
                               "    Main = \"Empty\"\n"
                               "  Else\n"
                               "    Main = TypeName(v) & \" \" & CStr(v)\n"
                               "  End If\n"
                               "End Function\n")
                               .arg(expression);
    // Null is sorted out inside the script first because CStr fails on it. A failure such as
    // "error 11 3:3" is cut to "error 11" below, while a parse failure passes through whole.
    const QString result = runMain(script);
    // Only the kind of failure matters in an expression table.
    return result.startsWith(QLatin1String("error ")) ? result.section(QLatin1Char(' '), 0, 1)
                                                      : result;
}

QString runMain(const QString& script, Context& context) {
    ScriptError error;
    std::optional<Script> parsed = Script::parse(script, error);
    if (!parsed) {
        return QStringLiteral("parse %1:%2 %3")
            .arg(error.line)
            .arg(error.column)
            .arg(error.message);
    }
    const QVariant result = parsed->call(QStringLiteral("Main"), context, error);
    if (error.isSet()) {
        return QStringLiteral("error %1 %2:%3").arg(error.number).arg(error.line).arg(error.column);
    }
    // This test must come before isNull(), because an invalid QVariant is null too and Empty would
    // be rendered as Null.
    if (!result.isValid()) {
        return QStringLiteral("Empty");
    }
    if (result.isNull()) {
        return QStringLiteral("Null");
    }
    return result.toString();
}

QString runMain(const QString& script) {
    Context context;
    return runMain(script, context);
}

}  // namespace vbscript_test
