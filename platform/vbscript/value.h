#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The values a script computes with: the Variant kinds of the language, with their own
// arithmetic, comparison and conversion rules.
namespace platform::vbscript {

// The kinds, numbered as VarType reports them.
enum class Kind : int {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Boolean = 11,
    Byte = 17,
    Array = 8192,
};

// A failure while a script runs: its number and message (the script's Err object).
struct RuntimeError {
    int number = 0;
    QString message;
};

[[noreturn]] void raise(int number, const QString& message);
[[noreturn]] void typeMismatch(const QString& what = {});
[[noreturn]] void invalidCall();
[[noreturn]] void overflow();
[[noreturn]] void invalidUseOfNull();

struct Array;

class Value {
  public:
    Value() = default;
    static Value null();
    static Value boolean(bool b);
    static Value integer(int32_t i);  // Integer, or Long when it does not fit 16 bits
    static Value longValue(int32_t i);
    static Value byteValue(uint8_t b);
    static Value single(double d);
    static Value number(double d);          // Double
    static Value currency(int64_t scaled);  // units of 1/10000
    static Value date(double oleDate);
    static Value string(QString s);
    static Value array(std::shared_ptr<Array> a);
    static Value nothing();  // the empty object reference

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isNumeric() const;  // a number kind, Boolean, Date or Empty

    // Raw parts, valid for their kinds.
    bool rawBool() const { return i_ != 0; }
    int64_t rawInt() const { return i_; }    // Integer, Long, Byte, Boolean (-1/0), Currency
    double rawDouble() const { return d_; }  // Single, Double, Date
    const QString& rawString() const { return s_; }
    Array* rawArray() const { return a_.get(); }
    const std::shared_ptr<Array>& sharedArray() const { return a_; }

    // Conversions with the language's rules; each throws Type mismatch / Overflow /
    // Invalid use of Null as the language does.
    double toDouble() const;
    int32_t toLong() const;     // rounded half to even
    int32_t toInteger() const;  // 16-bit range
    bool toBool() const;
    QString toString() const;  // Empty -> "", Null -> Invalid use of Null
    double toDate() const;
    int64_t toCurrency() const;

    // A copy for assignment: arrays are copied, not shared.
    Value copy() const;

    QVariant toVariant() const;
    static Value fromVariant(const QVariant& v);

  private:
    static Value make(Kind kind, int64_t i, double d);

    Kind kind_ = Kind::Empty;
    // A Double that came from a whole number of 64 bits beyond the Long range holds that
    // number in i_ too: the script computes with the Double, and the value given back as it
    // came (copied, assigned) is the whole number, not the Double that rounds it above 2^53.
    bool wholeNumber_ = false;
    int64_t i_ = 0;
    double d_ = 0;
    QString s_;
    std::shared_ptr<Array> a_;
};

// An array of any number of dimensions, each from 0 to its upper bound.
struct Array {
    std::vector<int> upper;  // per dimension; -1 for an empty dimension
    std::vector<Value> items;
    bool fixed = false;  // declared with bounds by Dim: ReDim refuses it
    Value& at(const std::vector<int>& index);
    static std::shared_ptr<Array> make(const std::vector<int>& upper);
};

// Regional conventions of the program's locale that conversions follow.
struct Regional {
    QChar decimal;
    QChar grouping;
    enum class Order { DMY, MDY, YMD } dateOrder = Order::DMY;
    QChar dateSeparator;
    bool twelveHour = false;
};
const Regional& regional();

// Text of a number the way the language writes it (up to 15 significant digits, the
// locale's decimal separator).
QString numberText(double d);
// The number a text holds by the locale's conventions (also &H and &O forms).
bool parseNumber(const QString& text, double& out);
// Days from 30 Dec 1899 (fraction = time of day) and back.
double toOleDate(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
void fromOleDate(double ole, int& year, int& month, int& day, int& hour, int& minute, int& second);
QString dateText(double ole);
bool parseDate(const QString& text, double& out);
// DateSerial's arithmetic: months and days out of range roll over.
double serialDate(int year, int month, int day);
double roundHalfEven(double d);

// Operators.
Value add(const Value& a, const Value& b);
Value subtract(const Value& a, const Value& b);
Value multiply(const Value& a, const Value& b);
Value divide(const Value& a, const Value& b);
Value intDivide(const Value& a, const Value& b);
Value modulo(const Value& a, const Value& b);
Value power(const Value& a, const Value& b);
Value concat(const Value& a, const Value& b);
Value negate(const Value& a);
Value logicalNot(const Value& a);
enum class Logic { And, Or, Xor, Eqv, Imp };
Value logic(Logic op, const Value& a, const Value& b);
// -1, 0, 1; nothing when either side is Null.
std::optional<int> compare(const Value& a, const Value& b, bool textCompare = false);
enum class Relation { Eq, Ne, Lt, Le, Gt, Ge };
Value relate(Relation op, const Value& a, const Value& b);
// The condition of If/While: Null is False.
bool truth(const Value& v);
QString typeName(const Value& v);

}  // namespace platform::vbscript
