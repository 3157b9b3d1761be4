/*
 * Converts values from one kind to another, tests their kind, builds and measures arrays, and
 * writes numbers as text for scripts. The functions share one signature and keep no state between
 * calls: they read the argument vector and hand back a new Value or raise a script error.
 * conversionFunctions() lists them with the fewest and most arguments, and Interpreter::builtin
 * checks the count before it calls one. A function may therefore index its required arguments
 * freely, but must test for the optional ones first.
 */
#include <QLocale>
#include <cmath>

#include "platform/vbscript/builtin_functions.h"
#include "platform/vbscript/interpreter.h"

// Conversions, tests of kind, arrays, formats and the few functions that reach outside.
namespace platform::vbscript {
namespace {

using Args = std::vector<Value>;

Value fnCBool(Interpreter&, Args& a) {
    return Value::boolean(a[0].toBool());
}
Value fnCByte(Interpreter&, Args& a) {
    const int32_t n = a[0].toLong();
    // The range is tested on the wide number, because the cast below would wrap: 256 would become
    // 0.
    if (n < 0 || n > 255) {
        overflow();
    }
    return Value::byteValue(static_cast<uint8_t>(n));
}
Value fnCCur(Interpreter&, Args& a) {
    return Value::currency(a[0].toCurrency());
}
Value fnCDate(Interpreter&, Args& a) {
    return Value::date(a[0].toDate());
}
Value fnCDbl(Interpreter&, Args& a) {
    if (a[0].kind() == Kind::String) {
        // A text that holds a date converts as the date it holds.
        double d = 0;
        if (!parseNumber(a[0].rawString(), d) && parseDate(a[0].rawString(), d)) {
            return Value::number(d);
        }
    }
    return Value::number(a[0].toDouble());
}
Value fnCInt(Interpreter&, Args& a) {
    return Value::integer(a[0].toInteger());
}
Value fnCLng(Interpreter&, Args& a) {
    return Value::longValue(a[0].toLong());
}
Value fnCSng(Interpreter&, Args& a) {
    const double d = a[0].toDouble();
    // The test works on the magnitude, so large negative numbers are caught as well.
    if (std::fabs(d) > 3.402823466e38) {
        overflow();
    }
    return Value::single(d);
}
Value fnCStr(Interpreter&, Args& a) {
    return Value::string(a[0].toString());
}

Value fnIsArray(Interpreter&, Args& a) {
    return Value::boolean(a[0].isArray());
}
Value fnIsEmpty(Interpreter&, Args& a) {
    return Value::boolean(a[0].isEmpty());
}
Value fnIsNull(Interpreter&, Args& a) {
    return Value::boolean(a[0].isNull());
}
Value fnIsObject(Interpreter&, Args& a) {
    return Value::boolean(a[0].kind() == Kind::Object);
}
Value fnIsNumeric(Interpreter&, Args& a) {
    const Value& v = a[0];
    if (v.isString()) {
        double d = 0;
        return Value::boolean(parseNumber(v.rawString(), d));
    }
    // Dates count as numeric inside Value, so they have to be excluded by kind here.
    return Value::boolean(v.isNumeric() && v.kind() != Kind::Date);
}
Value fnIsDate(Interpreter&, Args& a) {
    const Value& v = a[0];
    if (v.kind() == Kind::Date) {
        return Value::boolean(true);
    }
    double d = 0;
    return Value::boolean(v.isString() && parseDate(v.rawString(), d));
}
Value fnTypeName(Interpreter&, Args& a) {
    return Value::string(typeName(a[0]));
}
Value fnVarType(Interpreter&, Args& a) {
    // The number of the Kind enumerator is itself the answer scripts see, so renumbering Kind
    // changes VarType. An array answers 8192 + 12 = 8204 whatever its elements hold.
    const int kind = a[0].isArray() ? 8192 + 12 : static_cast<int>(a[0].kind());
    return Value::integer(kind);
}

Value fnArray(Interpreter&, Args& a) {
    // The bound is the last index, not the count: three arguments give 2, and none give -1 with no
    // element to fill.
    auto array = Array::make({static_cast<int>(a.size()) - 1});
    for (size_t i = 0; i < a.size(); ++i) {
        array->items[i] = a[i].copy();
    }
    return Value::array(std::move(array));
}

// Serves UBound and LBound. Dimensions count from 1 in the script and from 0 in array.upper, so
// with upper bounds 2 and 5 UBound(a, 2) reads upper[1] and gives 5. Lower bounds are 0
// throughout. An array without dimensions raises error 9 for whatever dimension is asked.
Value bound(Args& a, bool upper) {
    if (!a[0].isArray()) {
        typeMismatch(upper ? QStringLiteral("UBound") : QStringLiteral("LBound"));
    }
    const Array& array = *a[0].rawArray();
    const int32_t dimension = given(a, 1) ? a[1].toLong() : 1;
    if (dimension < 1 || dimension > static_cast<int32_t>(array.upper.size())) {
        raise(9, QStringLiteral("Subscript out of range"));
    }
    return Value::longValue(upper ? array.upper[static_cast<size_t>(dimension - 1)] : 0);
}
Value fnUBound(Interpreter&, Args& a) {
    return bound(a, true);
}
Value fnLBound(Interpreter&, Args& a) {
    return bound(a, false);
}

// The common end of the functions that would hand out an object: it raises error 429 with the
// requested name and does not return, which is why its callers have no return statement.
[[noreturn]] void noObjects(const QString& what) {
    raise(429, QStringLiteral("Cannot create object '%1': transformation scripts have no objects")
                   .arg(what));
}
Value fnCreateObject(Interpreter&, Args& a) {
    noObjects(a[0].isNull() ? QString() : a[0].toString());
}
Value fnGetObject(Interpreter&, Args& a) {
    // The second argument names the object if it is there and not Null, otherwise the first does.
    // The table lets GetObject run without arguments, so a.empty() must be tested before a[0] is
    // touched.
    noObjects(a.size() > 1 && !a[1].isNull() ? a[1].toString()
              : a.empty() || a[0].isNull()   ? QString()
                                             : a[0].toString());
}
Value fnLoadPicture(Interpreter&, Args& a) {
    noObjects(a[0].isNull() ? QString() : a[0].toString());
}
// A transformation runs unattended: a message box would wait for nobody, so it answers OK.
Value fnMsgBox(Interpreter&, Args&) {
    return Value::integer(1);
}

Value fnRGB(Interpreter&, Args& a) {
    const auto part = [](const Value& v) {
        const int32_t n = v.toLong();
        if (n < 0) {
            invalidCall();
        }
        // Parts above 255 are capped, so that one colour cannot spill into the next: RGB(300, 1,
        // 0) is 255 + 256 = 511.
        return std::min(n, 255);
    };
    return Value::longValue(part(a[0]) + part(a[1]) * 256 + part(a[2]) * 65536);
}

Value fnScriptEngine(Interpreter&, Args&) {
    return Value::string(QStringLiteral("VBScript"));
}
Value fnScriptEngineMajor(Interpreter&, Args&) {
    return Value::longValue(5);
}
Value fnScriptEngineMinor(Interpreter&, Args&) {
    return Value::longValue(8);
}
Value fnScriptEngineBuild(Interpreter&, Args&) {
    return Value::longValue(1);
}

// A number with `digits` decimals (-1: two), the locale's separators, and the options of
// FormatNumber (leading zero, parentheses for negatives, grouping: -2/-1 = yes, 0 = no).
QString formatted(double d, const Args& a, size_t first) {
    const int digits = given(a, first) && a[first].toLong() != -1 ? a[first].toLong() : 2;
    if (digits < 0 || digits > 99) {
        invalidCall();
    }
    // Only an explicit 0 turns the leading zero or the grouping off, and only an explicit -1 turns
    // the parentheses on. An omitted argument or -2 leaves the defaults: zero and grouping on,
    // parentheses off.
    const bool leading = !(given(a, first + 1) && a[first + 1].toLong() == 0);
    const bool parens = given(a, first + 2) && a[first + 2].toLong() == -1;
    const bool group = !(given(a, first + 3) && a[first + 3].toLong() == 0);
    const Regional& r = regional();
    const bool negative = d < 0;
    // The sign is set aside first, so that the whole part holds digits only and the grouping below
    // counts no minus.
    QString text = QString::number(std::fabs(d), 'f', digits);
    QString whole = text.section(QLatin1Char('.'), 0, 0);
    const QString fraction = text.section(QLatin1Char('.'), 1);
    if (group) {
        // Works from the right, so an insertion does not move the places still to come: 1234567
        // gets separators at 4 and then at 1. The test i > 0 keeps one from landing in front of
        // the first digit.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) {
            whole.insert(i, r.grouping);
        }
    }
    // Without decimals the zero stays, as the text would otherwise be empty.
    if (!leading && whole == QLatin1String("0") && !fraction.isEmpty()) {
        whole.clear();
    }
    text = fraction.isEmpty() ? whole : whole + r.decimal + fraction;
    // True when the rounded text has nothing but zeros and separators. -0.001 with two decimals
    // becomes 0.00 and must show neither minus nor parentheses.
    const bool zero =
        text.count(QLatin1Char('0')) + text.count(r.decimal) + text.count(r.grouping) ==
        text.size();
    if (negative && !zero) {
        text = parens ? QLatin1Char('(') + text + QLatin1Char(')') : QLatin1Char('-') + text;
    }
    return text;
}

Value fnFormatNumber(Interpreter&, Args& a) {
    return Value::string(formatted(a[0].toDouble(), a, 1));
}
Value fnFormatPercent(Interpreter&, Args& a) {
    // Multiplies before rounding, so the decimals asked for are those of the percentage: 0.1234
    // gives 12.34%.
    return Value::string(formatted(a[0].toDouble() * 100, a, 1) + QLatin1Char('%'));
}
Value fnFormatCurrency(Interpreter&, Args& a) {
    const QString number = formatted(a[0].toDouble(), a, 1);
    const QString symbol = QLocale().currencySymbol();
    // The symbol goes in front of the finished number, sign or parentheses included.
    return Value::string(symbol.isEmpty() ? number : symbol + QLatin1Char(' ') + number);
}

}  // namespace

const std::vector<Builtin>& conversionFunctions() {
    // Names must be in lower case, since lookups use lower-case names. The two numbers are the
    // limits Interpreter::builtin enforces, so lowering a minimum means the function must cope
    // with a shorter vector.
    static const std::vector<Builtin> list = {
        {"cbool", 1, 1, fnCBool},
        {"cbyte", 1, 1, fnCByte},
        {"ccur", 1, 1, fnCCur},
        {"cdate", 1, 1, fnCDate},
        {"cdbl", 1, 1, fnCDbl},
        {"cint", 1, 1, fnCInt},
        {"clng", 1, 1, fnCLng},
        {"csng", 1, 1, fnCSng},
        {"cstr", 1, 1, fnCStr},
        {"isarray", 1, 1, fnIsArray},
        {"isempty", 1, 1, fnIsEmpty},
        {"isnull", 1, 1, fnIsNull},
        {"isobject", 1, 1, fnIsObject},
        {"isnumeric", 1, 1, fnIsNumeric},
        {"isdate", 1, 1, fnIsDate},
        {"typename", 1, 1, fnTypeName},
        {"vartype", 1, 1, fnVarType},
        {"array", 0, 1000, fnArray},
        {"ubound", 1, 2, fnUBound},
        {"lbound", 1, 2, fnLBound},
        {"createobject", 1, 2, fnCreateObject},
        {"getobject", 0, 2, fnGetObject},
        {"loadpicture", 1, 1, fnLoadPicture},
        {"msgbox", 1, 5, fnMsgBox},
        {"rgb", 3, 3, fnRGB},
        {"scriptengine", 0, 0, fnScriptEngine},
        {"scriptenginemajorversion", 0, 0, fnScriptEngineMajor},
        {"scriptengineminorversion", 0, 0, fnScriptEngineMinor},
        {"scriptenginebuildversion", 0, 0, fnScriptEngineBuild},
        {"formatnumber", 1, 5, fnFormatNumber},
        {"formatpercent", 1, 5, fnFormatPercent},
        {"formatcurrency", 1, 5, fnFormatCurrency},
    };
    return list;
}

}  // namespace platform::vbscript
