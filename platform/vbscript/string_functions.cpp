/*
 * Implements the script's text functions and offers them as one table, which stringFunctions
 * builds on its first call. A function gets its arguments as Values, turns them into QString and
 * numbers through the Value conversions, works with Qt's string calls and wraps the outcome in a
 * Value. Scripts count positions from 1 and Qt counts from 0, so the functions that take or give
 * positions shift by one. Unusable arguments leave through invalidCall, invalidUseOfNull and
 * typeMismatch, which throw instead of returning. The functions keep no state between calls.
 */
#include "platform/vbscript/builtin_functions.h"
#include "platform/vbscript/interpreter.h"

// Text functions. A Null text gives Null where the language lets it through.
namespace platform::vbscript {
namespace {

using Args = std::vector<Value>;

// Only a compare argument that converts to exactly 1 ignores letter case; any other number
// compares exactly.
Qt::CaseSensitivity sensitivity(const Args& a, size_t i) {
    return given(a, i) && a[i].toLong() == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// A count is rounded by toLong, so 2.5 becomes 2. Negative counts must stop here, because
// QString's left and right take a negative length to mean the whole text.
int length(const Value& v) {
    const int32_t n = v.toLong();
    if (n < 0) {
        invalidCall();
    }
    return n;
}

Value fnLen(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return Value::null();
    }
    // Counts UTF-16 units of the converted text, so a Boolean True has length 4 and Empty has
    // length 0.
    return Value::longValue(static_cast<int32_t>(a[0].toString().size()));
}

Value fnLeft(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return Value::null();
    }
    return Value::string(a[0].toString().left(length(a[1])));
}

Value fnRight(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return Value::null();
    }
    return Value::string(a[0].toString().right(length(a[1])));
}

Value fnMid(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return Value::null();
    }
    // Mid("abcdef", 2, 3) becomes s.mid(1, 3), which is "bcd". A start past the end is no error
    // and gives an empty text.
    const int32_t start = a[1].toLong();
    if (start < 1) {
        invalidCall();
    }
    const QString s = a[0].toString();
    return Value::string(given(a, 2) ? s.mid(start - 1, length(a[2])) : s.mid(start - 1));
}

Value caseOf(Args& a, bool upper) {
    if (a[0].isNull()) {
        return Value::null();
    }
    return Value::string(upper ? a[0].toString().toUpper() : a[0].toString().toLower());
}
Value fnUCase(Interpreter&, Args& a) {
    return caseOf(a, true);
}
Value fnLCase(Interpreter&, Args& a) {
    return caseOf(a, false);
}

// Strips the space character alone, so tabs and line breaks stay, unlike with QString::trimmed.
// Comparing begin with end in both loops makes a text of nothing but spaces end up empty.
enum class Side { Left, Right, Both };
Value trim(Args& a, Side side) {
    if (a[0].isNull()) {
        return Value::null();
    }
    QString s = a[0].toString();
    qsizetype begin = 0;
    qsizetype end = s.size();
    if (side != Side::Right) {
        while (begin < end && s[begin] == ' ') {
            ++begin;
        }
    }
    if (side != Side::Left) {
        while (end > begin && s[end - 1] == ' ') {
            --end;
        }
    }
    return Value::string(s.mid(begin, end - begin));
}
Value fnTrim(Interpreter&, Args& a) {
    return trim(a, Side::Both);
}
Value fnLTrim(Interpreter&, Args& a) {
    return trim(a, Side::Left);
}
Value fnRTrim(Interpreter&, Args& a) {
    return trim(a, Side::Right);
}

Value fnInStr(Interpreter&, Args& a) {
    // InStr([start,] string1, string2[, compare])
    size_t i = 0;
    // With three or more arguments the first one is taken as the start, whatever its kind, and i
    // moves the two texts along by one. A compare argument therefore can't be given without a
    // start.
    int32_t start = 1;
    if (a.size() >= 3) {
        if (a[0].isNull()) {
            invalidUseOfNull();
        }
        start = a[0].toLong();
        i = 1;
    }
    if (start < 1) {
        invalidCall();
    }
    if (a[i].isNull() || a[i + 1].isNull()) {
        return Value::null();
    }
    const QString s = a[i].toString();
    const QString find = a[i + 1].toString();
    // This test comes before the one for an empty search text, so searching an empty text gives 0
    // even for an empty search text.
    if (start > s.size()) {
        return Value::longValue(0);
    }
    if (find.isEmpty()) {
        return Value::longValue(start);
    }
    // InStr(3, "banana", "an") searches from index 2, finds index 3 and returns 4. When nothing is
    // found, indexOf gives -1 and the added 1 turns it into 0.
    return Value::longValue(
        static_cast<int32_t>(s.indexOf(find, start - 1, sensitivity(a, i + 2)) + 1));
}

Value fnInStrRev(Interpreter&, Args& a) {
    if (a[0].isNull() || a[1].isNull()) {
        return Value::null();
    }
    const QString s = a[0].toString();
    const QString find = a[1].toString();
    const int32_t start = given(a, 2) ? a[2].toLong() : -1;
    if (start == 0 || start < -1) {
        invalidCall();
    }
    // `from` is the last position, counted from 1, that a match may cover; -1 stands for the end
    // of the text.
    const qsizetype from = start == -1 ? s.size() : start;
    if (find.isEmpty()) {
        return Value::longValue(static_cast<int32_t>(from));
    }
    // Without this guard, from - find.size() could go negative, and lastIndexOf would then count
    // back from the end of the text.
    if (from < find.size() || from > s.size()) {
        return Value::longValue(from > s.size() ? 0 : 0);
    }
    // The start passed on is the last index at which a match still ends by `from`. For "banana"
    // and "an" with start 4, that is index 2; the match at index 1 gives 2, while the later one,
    // covering positions 4 and 5, is left out.
    return Value::longValue(
        static_cast<int32_t>(s.lastIndexOf(find, from - find.size(), sensitivity(a, 3)) + 1));
}

Value fnReplace(Interpreter&, Args& a) {
    if (a[0].isNull() || a[1].isNull() || a[2].isNull()) {
        invalidUseOfNull();
    }
    const QString s = a[0].toString();
    const QString find = a[1].toString();
    const QString with = a[2].toString();
    const int32_t start = given(a, 3) ? a[3].toLong() : 1;
    int32_t count = given(a, 4) ? a[4].toLong() : -1;
    if (start < 1 || count < -1) {
        invalidCall();
    }
    // The result starts at `start`, as the language's Replace returns it.
    QString rest = s.mid(start - 1);
    // An empty search text has to leave here: it would match again and again in the loop without
    // moving `at`.
    if (find.isEmpty() || count == 0) {
        return Value::string(rest);
    }
    const Qt::CaseSensitivity cs = sensitivity(a, 5);
    QString out;
    qsizetype at = 0;
    // A count of -1 is never decremented, so it replaces until no match is left.
    while (count != 0) {
        const qsizetype found = rest.indexOf(find, at, cs);
        if (found < 0) {
            break;
        }
        out += QStringView(rest).mid(at, found - at);
        out += with;
        // The search goes on in the source text behind the match, so inserted text is not searched
        // again: replacing "aa" by "a" in "aaa" gives "aa".
        at = found + find.size();
        if (count > 0) {
            --count;
        }
    }
    out += QStringView(rest).mid(at);
    return Value::string(out);
}

Value fnSpace(Interpreter&, Args& a) {
    return Value::string(QString(length(a[0]), QLatin1Char(' ')));
}

Value fnString(Interpreter&, Args& a) {
    if (a[0].isNull() || a[1].isNull()) {
        return Value::null();
    }
    const int n = length(a[0]);
    QChar c;
    if (a[1].isString()) {
        if (a[1].rawString().isEmpty()) {
            invalidCall();
        }
        c = a[1].rawString().at(0);
    } else {
        // Only the low byte of a numeric code counts: 321 leaves 65, which repeats "A".
        c = QChar(static_cast<char16_t>(a[1].toLong() & 0xFF));
    }
    return Value::string(QString(n, c));
}

Value fnStrComp(Interpreter&, Args& a) {
    if (a[0].isNull() || a[1].isNull()) {
        return Value::null();
    }
    // The compare call promises only a sign, so the result is brought down to -1, 0 or 1.
    const int c = QString::compare(a[0].toString(), a[1].toString(), sensitivity(a, 2));
    return Value::integer(c < 0 ? -1 : c > 0 ? 1 : 0);
}

Value fnStrReverse(Interpreter&, Args& a) {
    QString s = a[0].toString();
    std::reverse(s.begin(), s.end());
    return Value::string(s);
}

Value fnAsc(Interpreter&, Args& a) {
    const QString s = a[0].toString();
    if (s.isEmpty()) {
        invalidCall();
    }
    // Codes above 32767 come back as Long, because Value::integer widens them.
    return Value::integer(s.at(0).unicode());
}

Value fnChr(Interpreter&, Args& a) {
    const int32_t code = a[0].toLong();
    // Negative codes are accepted as the signed 16-bit form of a character: the mask below turns
    // -1 into 0xFFFF.
    if (code < -32768 || code > 65535) {
        invalidCall();
    }
    return Value::string(QString(QChar(static_cast<char16_t>(code & 0xFFFF))));
}

Value fnSplit(Interpreter&, Args& a) {
    const QString s = a[0].toString();
    const QString delimiter =
        a.size() > 1 && !a[1].isEmpty() ? a[1].toString() : QStringLiteral(" ");
    const int32_t limit = given(a, 2) ? a[2].toLong() : -1;
    QStringList parts;
    if (!s.isEmpty()) {
        // An empty delimiter would match without advancing, so the text is kept as a single part.
        if (delimiter.isEmpty()) {
            parts = {s};
        } else {
            qsizetype at = 0;
            const Qt::CaseSensitivity cs = sensitivity(a, 3);
            // Stops one part short of the limit, and the rest follows undivided: "a,b,c" with
            // limit 2 gives "a" and "b,c".
            while (limit < 0 || parts.size() < limit - 1) {
                const qsizetype found = s.indexOf(delimiter, at, cs);
                if (found < 0) {
                    break;
                }
                parts << s.mid(at, found - at);
                at = found + delimiter.size();
            }
            parts << s.mid(at);
        }
    }
    // An empty text yields no parts and so an upper bound of -1, which Array::make accepts as an
    // array without elements.
    auto array = Array::make({static_cast<int>(parts.size()) - 1});
    for (qsizetype i = 0; i < parts.size(); ++i) {
        array->items[static_cast<size_t>(i)] = Value::string(parts[i]);
    }
    return Value::array(std::move(array));
}

// The reference points into the array the argument holds, so it must not outlive that argument.
const Array& oneDimension(const Value& v) {
    if (!v.isArray() || v.rawArray()->upper.size() != 1) {
        typeMismatch();
    }
    return *v.rawArray();
}

Value fnJoin(Interpreter&, Args& a) {
    const Array& array = oneDimension(a[0]);
    const QString delimiter = a.size() > 1 ? a[1].toString() : QStringLiteral(" ");
    QStringList parts;
    for (const Value& item : array.items) {
        // Null items join as empty text; toString would raise an error on them.
        parts << (item.isNull() ? QString() : item.toString());
    }
    return Value::string(parts.join(delimiter));
}

Value fnFilter(Interpreter&, Args& a) {
    const Array& array = oneDimension(a[0]);
    const QString find = a[1].toString();
    const bool include = a.size() > 2 && !a[2].isEmpty() ? a[2].toBool() : true;
    const Qt::CaseSensitivity cs = sensitivity(a, 3);
    std::vector<Value> kept;
    for (const Value& item : array.items) {
        if (item.toString().contains(find, cs) == include) {
            kept.push_back(item);
        }
    }
    // Array::make sets the bound to match the kept items, which then replace the blank ones it
    // created.
    auto result = Array::make({static_cast<int>(kept.size()) - 1});
    result->items = std::move(kept);
    return Value::array(std::move(result));
}

Value radix(Args& a, int base) {
    if (a[0].isNull()) {
        return Value::null();
    }
    const int32_t n = a[0].toLong();
    // Negative numbers show the bits of their 16- or 32-bit form.
    const bool narrow =
        a[0].kind() == Kind::Integer || a[0].kind() == Kind::Byte || a[0].kind() == Kind::Boolean;
    // Hex(-1) gives FFFF for an Integer but FFFFFFFF for a Long or a Double. Whole numbers from
    // the host arrive as Long when they are of type int, so they show the longer form.
    const quint32 bits = narrow ? static_cast<quint16>(n) : static_cast<quint32>(n);
    return Value::string(QString::number(n >= 0 ? static_cast<quint32>(n) : bits, base).toUpper());
}
Value fnHex(Interpreter&, Args& a) {
    return radix(a, 16);
}
Value fnOct(Interpreter&, Args& a) {
    return radix(a, 8);
}

}  // namespace

// Names are in lower case, and the two numbers match the fewest and the most arguments each
// function reads. Functions index the required arguments without checking the size, so the first
// number must not be lowered alone.
const std::vector<Builtin>& stringFunctions() {
    static const std::vector<Builtin> list = {
        {"len", 1, 1, fnLen},           {"left", 2, 2, fnLeft},
        {"right", 2, 2, fnRight},       {"mid", 2, 3, fnMid},
        {"ucase", 1, 1, fnUCase},       {"lcase", 1, 1, fnLCase},
        {"trim", 1, 1, fnTrim},         {"ltrim", 1, 1, fnLTrim},
        {"rtrim", 1, 1, fnRTrim},       {"instr", 2, 4, fnInStr},
        {"instrrev", 2, 4, fnInStrRev}, {"replace", 3, 6, fnReplace},
        {"space", 1, 1, fnSpace},       {"string", 2, 2, fnString},
        {"strcomp", 2, 3, fnStrComp},   {"strreverse", 1, 1, fnStrReverse},
        {"asc", 1, 1, fnAsc},           {"ascw", 1, 1, fnAsc},
        {"chr", 1, 1, fnChr},           {"chrw", 1, 1, fnChr},
        {"split", 1, 4, fnSplit},       {"join", 1, 2, fnJoin},
        {"filter", 2, 4, fnFilter},     {"hex", 1, 1, fnHex},
        {"oct", 1, 1, fnOct},
    };
    return list;
}

}  // namespace platform::vbscript
