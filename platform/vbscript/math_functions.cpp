/*
 * Implements the numeric built-ins, from rounding and trigonometry to random numbers, and lists
 * them in one table by name. The rounding functions go through keepKind, which preserves the kind
 * of most arguments, while the trigonometric, exponential and root functions go through unaryMath,
 * which gives Double and turns a non-finite result into an error. Rnd and Randomize share the
 * generator and the last number held by the interpreter.
 */
#include <cmath>

#include "platform/vbscript/builtin_functions.h"
#include "platform/vbscript/interpreter.h"

// Number functions. The results keep the kind of their argument where the language does.
namespace platform::vbscript {
namespace {

using Args = std::vector<Value>;

// Applies `f` keeping integer kinds as they are and giving Double otherwise; Null passes.
template <typename F>
Value keepKind(const Value& v, F f) {
    switch (v.kind()) {
        case Kind::Null:
            return v;
        case Kind::Empty:
            return Value::integer(0);
        case Kind::Byte:
        case Kind::Integer:
        case Kind::Long:
            return v;
        case Kind::Boolean:
            return Value::integer(static_cast<int32_t>(v.rawInt()));
        // Currency is held as a count of ten-thousandths: -2.5 is -25000, Int turns it into -3,
        // and -30000 is stored.
        case Kind::Currency:
            return Value::currency(
                static_cast<int64_t>(f(static_cast<double>(v.rawInt()) / 10000.0) * 10000.0));
        case Kind::Single:
            return Value::single(f(v.rawDouble()));
        case Kind::Date:
            return Value::date(f(v.rawDouble()));
        default:
            return Value::number(f(v.toDouble()));
    }
}

Value fnAbs(Interpreter&, Args& a) {
    const Value& v = a[0];
    switch (v.kind()) {
        // -32768 has no positive counterpart in Integer, so its absolute value widens to Long; the
        // lowest Long widens to Double in the same way.
        case Kind::Integer:
            return v.rawInt() == -32768
                       ? Value::longValue(32768)
                       : Value::integer(static_cast<int32_t>(std::abs(v.rawInt())));
        case Kind::Long:
            return v.rawInt() == INT32_MIN
                       ? Value::number(2147483648.0)
                       : Value::longValue(static_cast<int32_t>(std::abs(v.rawInt())));
        case Kind::Currency:
            return Value::currency(std::abs(v.rawInt()));
        case Kind::Byte:
        case Kind::Null:
            return v;
        default:
            return keepKind(v, [](double d) { return std::fabs(d); });
    }
}
Value fnInt(Interpreter&, Args& a) {
    return keepKind(a[0], [](double d) { return std::floor(d); });
}
// Cuts toward zero, where Int goes down: -2.7 gives -2 here and -3 there.
Value fnFix(Interpreter&, Args& a) {
    return keepKind(a[0], [](double d) { return std::trunc(d); });
}

Value fnRound(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return a[0];
    }
    const int32_t places = given(a, 1) ? a[1].toLong() : 0;
    if (places < 0) {
        invalidCall();
    }
    const double scale = std::pow(10.0, places);
    // An exact half goes to the even neighbour: at zero places 2.5 gives 2 and 3.5 gives 4.
    // Integer kinds come back from keepKind unrounded.
    return keepKind(a[0], [&](double d) {
        // Scaling first can leave 2.675 as 267.49999...: round that noise away before
        // choosing the even neighbour of an exact half.
        const double scaled = QString::number(d * scale, 'g', 15).toDouble();
        return roundHalfEven(scaled) / scale;
    });
}

Value fnSgn(Interpreter&, Args& a) {
    const double d = a[0].toDouble();
    return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}

// Null raises an error here instead of passing through as in keepKind. The finite check follows
// the call, so Exp(1000), infinite as a double, ends in overflow.
Value unaryMath(const Args& a, double (*f)(double)) {
    if (a[0].isNull()) {
        invalidUseOfNull();
    }
    const double r = f(a[0].toDouble());
    if (!std::isfinite(r)) {
        overflow();
    }
    return Value::number(r);
}
Value fnAtn(Interpreter&, Args& a) {
    return unaryMath(a, [](double d) { return std::atan(d); });
}
Value fnCos(Interpreter&, Args& a) {
    return unaryMath(a, [](double d) { return std::cos(d); });
}
Value fnSin(Interpreter&, Args& a) {
    return unaryMath(a, [](double d) { return std::sin(d); });
}
Value fnTan(Interpreter&, Args& a) {
    return unaryMath(a, [](double d) { return std::tan(d); });
}
Value fnExp(Interpreter&, Args& a) {
    return unaryMath(a, [](double d) { return std::exp(d); });
}
Value fnLog(Interpreter&, Args& a) {
    // Without this test the logarithm of 0 would be minus infinity, and unaryMath would report an
    // overflow instead of an invalid call.
    if (a[0].toDouble() <= 0) {
        invalidCall();
    }
    return unaryMath(a, [](double d) { return std::log(d); });
}
Value fnSqr(Interpreter&, Args& a) {
    if (a[0].toDouble() < 0) {
        invalidCall();
    }
    return unaryMath(a, [](double d) { return std::sqrt(d); });
}

Value fnRnd(Interpreter& in, Args& a) {
    const double n = given(a, 0) ? a[0].toDouble() : 1;
    if (n == 0) {
        return Value::single(in.lastRandom);
    }
    // A negative argument reseeds first, so the same one gives the same number again: -1 seeds
    // with 1000 each time.
    if (n < 0) {
        in.random().seed(static_cast<unsigned>(std::fabs(n) * 1000));
    }
    in.lastRandom = std::uniform_real_distribution<double>(0.0, 1.0)(in.random());
    return Value::single(in.lastRandom);
}

Value fnRandomize(Interpreter& in, Args& a) {
    const double seed = given(a, 0) ? a[0].toDouble() : static_cast<double>(std::random_device{}());
    // Going through long long lets a negative seed wrap into unsigned; converting a negative
    // double to unsigned directly is undefined in C++.
    in.random().seed(static_cast<unsigned>(static_cast<long long>(seed * 1000)));
    return {};
}

}  // namespace

// Functions such as fnAbs read a[0] without a check, so they rely on the argument counts listed
// here being enforced before the call.
const std::vector<Builtin>& mathFunctions() {
    static const std::vector<Builtin> list = {
        {"abs", 1, 1, fnAbs}, {"int", 1, 1, fnInt},
        {"fix", 1, 1, fnFix}, {"round", 1, 2, fnRound},
        {"sgn", 1, 1, fnSgn}, {"atn", 1, 1, fnAtn},
        {"cos", 1, 1, fnCos}, {"sin", 1, 1, fnSin},
        {"tan", 1, 1, fnTan}, {"exp", 1, 1, fnExp},
        {"log", 1, 1, fnLog}, {"sqr", 1, 1, fnSqr},
        {"rnd", 0, 1, fnRnd}, {"randomize", 0, 1, fnRandomize},
    };
    return list;
}

}  // namespace platform::vbscript
