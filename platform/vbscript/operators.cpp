/*
 * Computes the results of the arithmetic, logical and comparison operators on Values and names
 * their kinds. Addition, subtraction and multiplication share arithmetic, which ranks both
 * operands, works at the wider rank and lets fitInteger choose a kind large enough for an integer
 * result. Division and power give Double, while integer division, Mod and bitwise logic work in 64
 * bits and come back through fitInteger. Relations are built on compare, whose empty result stands
 * for a Null operand.
 */
#include <cmath>
#include <limits>

#include "platform/vbscript/value.h"

// The operators of the language over Variants: the kind of a result follows the kinds of the
// operands, integers widen instead of overflowing, and Null propagates.
namespace platform::vbscript {
namespace {

// How wide a numeric kind is, for the kind of a result.
enum Rank {
    // The order of these numbers is the rule: arithmetic takes the larger of two ranks, so
    // Currency wins over Double, Date over both, and ranks up to kLong are computed as integers.
    kByte = 1,
    kInteger = 2,
    kLong = 3,
    kSingle = 4,
    kDouble = 5,
    kCurrency = 6,
    kDate = 7
};

// Empty and Boolean count as Integer and text as Double. The caller takes Null out beforehand,
// since here it would be a type mismatch like an object or array.
int rankOf(const Value& v) {
    switch (v.kind()) {
        case Kind::Empty:
        case Kind::Boolean:
        case Kind::Integer:
            return kInteger;
        case Kind::Byte:
            return kByte;
        case Kind::Long:
            return kLong;
        case Kind::Single:
            return kSingle;
        case Kind::Double:
        case Kind::String:
            return kDouble;
        case Kind::Currency:
            return kCurrency;
        case Kind::Date:
            return kDate;
        default:
            typeMismatch();
    }
}

// An integer result in the narrowest kind at least `rank` wide that holds it.
Value fitInteger(int64_t n, int rank) {
    // A value that fails one test moves on to the next wider kind. Two Bytes 200 + 100 give 300,
    // an Integer; Bytes 1 - 2 give -1, also an Integer; Integer 32767 + 1 becomes a Long. Past the
    // Long range the result is a Double.
    if (rank <= kByte && n >= 0 && n <= 255) {
        return Value::byteValue(static_cast<uint8_t>(n));
    }
    if (rank <= kInteger && n >= -32768 && n <= 32767) {
        return Value::integer(static_cast<int32_t>(n));
    }
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        return Value::longValue(static_cast<int32_t>(n));
    }
    return Value::number(static_cast<double>(n));
}

enum class Arith { Add, Sub, Mul };

Value arithmetic(Arith op, const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) {
        return Value::null();
    }
    const int ra = rankOf(a);
    const int rb = rankOf(b);
    const int rank = std::max(ra, rb);
    if (rank <= kLong) {
        const int64_t x = a.rawInt();
        const int64_t y = b.rawInt();
        // The operands have at most 32 bits, so even the largest product, 2 to the power 62, fits
        // in 64 bits before fitInteger sees it.
        const int64_t r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
        return fitInteger(r, rank);
    }
    // A date plus or minus a number stays a date, but the difference of two dates is a plain
    // Double. Multiplying with a date skips this block and also ends as Double.
    if (rank == kDate && op != Arith::Mul) {
        const double r =
            op == Arith::Add ? a.toDouble() + b.toDouble() : a.toDouble() - b.toDouble();
        if (op == Arith::Sub && ra == kDate && rb == kDate) {
            return Value::number(r);
        }
        return Value::date(r);
    }
    if (rank == kCurrency) {
        const double r = op == Arith::Add   ? a.toDouble() + b.toDouble()
                         : op == Arith::Sub ? a.toDouble() - b.toDouble()
                                            : a.toDouble() * b.toDouble();
        // Goes through toCurrency because Value::currency takes the scaled count, not the amount
        // itself.
        return Value::currency(Value::number(r).toCurrency());
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    const double r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
    if (!std::isfinite(r)) {
        overflow();
    }
    if (rank == kSingle && ra != kDouble && rb != kDouble) {
        return Value::single(r);
    }
    return Value::number(r);
}

void divisionByZero() {
    raise(11, QStringLiteral("Division by zero"));
}

int integerRank(const Value& a, const Value& b) {
    const auto narrow = [](const Value& v) {
        return v.kind() == Kind::Empty || v.kind() == Kind::Integer || v.kind() == Kind::Byte ||
               v.kind() == Kind::Boolean;
    };
    return narrow(a) && narrow(b) ? kInteger : kLong;
}

}  // namespace

// Only two texts are joined: "1" + "2" is "12", whereas "1" + 2 goes to arithmetic, where text
// ranks as Double.
Value add(const Value& a, const Value& b) {
    if (a.isString() && b.isString()) {
        return Value::string(a.rawString() + b.rawString());
    }
    return arithmetic(Arith::Add, a, b);
}

Value subtract(const Value& a, const Value& b) {
    return arithmetic(Arith::Sub, a, b);
}

Value multiply(const Value& a, const Value& b) {
    return arithmetic(Arith::Mul, a, b);
}

Value divide(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) {
        return Value::null();
    }
    const double y = b.toDouble();
    const double x = a.toDouble();
    if (y == 0) {
        // 0 / 0 is reported as an overflow, any other number over zero as error 11.
        if (x == 0) {
            overflow();
        }
        divisionByZero();
    }
    return Value::number(x / y);
}

Value intDivide(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) {
        return Value::null();
    }
    const int64_t y = b.toLong();
    const int64_t x = a.toLong();
    if (y == 0) {
        divisionByZero();
    }
    return fitInteger(x / y, integerRank(a, b));
}

Value modulo(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) {
        return Value::null();
    }
    const int64_t y = b.toLong();
    const int64_t x = a.toLong();
    if (y == 0) {
        divisionByZero();
    }
    // The remainder takes the sign of the left operand: -7 Mod 3 is -1.
    return fitInteger(x % y, integerRank(a, b));
}

Value power(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) {
        return Value::null();
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    // A negative base with a fractional exponent makes pow return NaN, which the finite check
    // below would report as overflow. Whole exponents pass: (-2) ^ 3 is -8.
    if (x < 0 && y != std::trunc(y)) {
        invalidCall();
    }
    const double r = std::pow(x, y);
    if (!std::isfinite(r)) {
        overflow();
    }
    return Value::number(r);
}

Value concat(const Value& a, const Value& b) {
    // A single Null is treated as empty text, so Null & "a" is "a"; it takes two to give Null.
    if (a.isNull() && b.isNull()) {
        return Value::null();
    }
    return Value::string((a.isNull() ? QString() : a.toString()) +
                         (b.isNull() ? QString() : b.toString()));
}

Value negate(const Value& a) {
    switch (a.kind()) {
        case Kind::Null:
            return a;
        case Kind::Empty:
            return Value::integer(0);
        case Kind::Boolean:
        case Kind::Byte:
        case Kind::Integer:
            // The result can leave the operand's kind: -(-32768) is 32768, a Long, and Byte 5
            // becomes Integer -5.
            return fitInteger(-a.rawInt(), kInteger);
        case Kind::Long:
            return fitInteger(-a.rawInt(), kLong);
        case Kind::Currency:
            return Value::currency(-a.rawInt());
        case Kind::Single:
            return Value::single(-a.rawDouble());
        case Kind::Date:
            return Value::date(-a.rawDouble());
        default:
            return Value::number(-a.toDouble());
    }
}

Value logicalNot(const Value& a) {
    switch (a.kind()) {
        case Kind::Null:
            return a;
        case Kind::Boolean:
            return Value::boolean(!a.rawBool());
        case Kind::Empty:
            return Value::integer(-1);
        case Kind::Byte:
            // Masked to eight bits so that it stays a Byte: Not 5 is 250.
            return Value::byteValue(static_cast<uint8_t>(~a.rawInt() & 0xFF));
        case Kind::Integer:
            return Value::integer(static_cast<int32_t>(~a.rawInt()));
        default:
            return Value::longValue(~a.toLong());
    }
}

Value logic(Logic op, const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) {
        // Three-valued logic: a known side can still decide the result.
        const Value& known = a.isNull() ? b : a;
        const bool bothNull = a.isNull() && b.isNull();
        if (!bothNull) {
            const bool value = known.toBool();
            if (op == Logic::And && !value) {
                return known.kind() == Kind::Boolean ? Value::boolean(false) : Value::integer(0);
            }
            // The known value itself is returned, so 5 Or Null is 5, not True.
            if (op == Logic::Or && value) {
                return known;
            }
            if (op == Logic::Imp) {
                if (!a.isNull() && !value) {
                    return Value::boolean(true);  // False Imp anything
                }
                if (a.isNull() && value) {
                    return known;  // anything Imp True
                }
            }
        }
        // Still undecided here: Xor and Eqv with a Null, True And Null, False Or Null, and the Imp
        // cases not settled above.
        return Value::null();
    }
    // Two Booleans give a Boolean; a Boolean mixed with another kind is combined bit by bit
    // further down.
    if (a.kind() == Kind::Boolean && b.kind() == Kind::Boolean) {
        const bool x = a.rawBool();
        const bool y = b.rawBool();
        switch (op) {
            case Logic::And:
                return Value::boolean(x && y);
            case Logic::Or:
                return Value::boolean(x || y);
            case Logic::Xor:
                return Value::boolean(x != y);
            case Logic::Eqv:
                return Value::boolean(x == y);
            case Logic::Imp:
                return Value::boolean(!x || y);
        }
    }
    const int64_t x = a.kind() == Kind::Boolean ? a.rawInt() : a.toLong();
    const int64_t y = b.kind() == Kind::Boolean ? b.rawInt() : b.toLong();
    int64_t r = 0;
    switch (op) {
        case Logic::And:
            r = x & y;
            break;
        case Logic::Or:
            r = x | y;
            break;
        case Logic::Xor:
            r = x ^ y;
            break;
        case Logic::Eqv:
            r = ~(x ^ y);
            break;
        case Logic::Imp:
            // 5 Imp 3 is ~5 | 3, that is -6 | 3, which is -5.
            r = ~x | y;
            break;
    }
    return fitInteger(r, integerRank(a, b));
}

// Gives -1, 0 or 1, or no value when a side is Null. The Null test stands first, so Null against
// an array has no result instead of raising a type mismatch.
std::optional<int> compare(const Value& a, const Value& b, bool textCompare) {
    if (a.isNull() || b.isNull()) {
        return std::nullopt;
    }
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.kind() == Kind::Array || b.kind() == Kind::Array || a.kind() == Kind::Object ||
        b.kind() == Kind::Object) {
        typeMismatch();
    }
    const bool as = a.isString();
    const bool bs = b.isString();
    if (as || bs) {
        if (as && bs) {
            const int c = QString::compare(a.rawString(), b.rawString(),
                                           textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return sign(c, 0);
        }
        // Empty against a text is the empty text; any number is less than any text.
        if (a.isEmpty() || b.isEmpty()) {
            const QString x = as ? a.rawString() : QString();
            const QString y = bs ? b.rawString() : QString();
            return sign(
                QString::compare(x, y, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive), 0);
        }
        // Decided by kind alone, without converting either side: 10 is less than "9".
        return as ? 1 : -1;
    }
    // Compared as raw ten-thousandths, since very large amounts lose their last digits as doubles.
    if (a.kind() == Kind::Currency && b.kind() == Kind::Currency) {
        return sign(a.rawInt(), b.rawInt());
    }
    return sign(a.toDouble(), b.toDouble());
}

// A comparison with Null is neither true nor false but Null, whichever relation is asked.
Value relate(Relation op, const Value& a, const Value& b) {
    const std::optional<int> c = compare(a, b);
    if (!c) {
        return Value::null();
    }
    switch (op) {
        case Relation::Eq:
            return Value::boolean(*c == 0);
        case Relation::Ne:
            return Value::boolean(*c != 0);
        case Relation::Lt:
            return Value::boolean(*c < 0);
        case Relation::Le:
            return Value::boolean(*c <= 0);
        case Relation::Gt:
            return Value::boolean(*c > 0);
        case Relation::Ge:
            return Value::boolean(*c >= 0);
    }
    return Value::null();
}

// A Null condition counts as false; testing for it first keeps toBool from being asked to convert
// Null.
bool truth(const Value& v) {
    return !v.isNull() && v.toBool();
}

QString typeName(const Value& v) {
    switch (v.kind()) {
        case Kind::Empty:
            return QStringLiteral("Empty");
        case Kind::Null:
            return QStringLiteral("Null");
        case Kind::Integer:
            return QStringLiteral("Integer");
        case Kind::Long:
            return QStringLiteral("Long");
        case Kind::Single:
            return QStringLiteral("Single");
        case Kind::Double:
            return QStringLiteral("Double");
        case Kind::Currency:
            return QStringLiteral("Currency");
        case Kind::Date:
            return QStringLiteral("Date");
        case Kind::String:
            return QStringLiteral("String");
        case Kind::Object:
            return QStringLiteral("Nothing");
        case Kind::Boolean:
            return QStringLiteral("Boolean");
        case Kind::Byte:
            return QStringLiteral("Byte");
        case Kind::Array:
            return QStringLiteral("Variant()");
    }
    return QStringLiteral("Unknown");
}

}  // namespace platform::vbscript
