#include "corvane/transfer/decimal_scale_values.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "corvane/shared/translation.h"
#include "corvane/transfer/whole_number_values.h"
#include "platform/ado/ado_types.h"

namespace {

// Most digits of a decimal that a double tells apart from every other decimal of as many.
constexpr int kDigitsADoubleTellsApart = 15;

// 10^0 to 10^15, each exact as a double and as an integer.
constexpr std::array<qint64, kDigitsADoubleTellsApart + 1> kTens = [] {
    std::array<qint64, kDigitsADoubleTellsApart + 1> tens{};
    qint64 ten = 1;
    for (auto& t : tens) {
        t = ten;
        ten *= 10;
    }
    return tens;
}();

// Units of a scale below which a double near a whole number of them rounds to it: the
// double of a decimal and its product by a power of ten are each within 2^-53 of their
// value, under a quarter of a unit below 2^50 (more than 10^15, the most any column of 15
// digits holds).
constexpr double kExactUnits = 1125899906842624.0;

// Exponents past this one are read as this one: no column keeps that many digits anyway.
constexpr qint64 kFarthestExponent = 100000;

// The digits a number's decimal text spells before its point (leading zeros aside) and after
// it (trailing zeros aside): 2.675 gives 1 and 3, 003.10 1 and 1, 1e+20 21 and 0.
struct SpelledDigits {
    qint64 whole = 0;
    qint64 fraction = 0;
};

qint64 ExponentOf(QStringView text, qsizetype& at, bool& ok) {
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at++] == u'-';
    }
    qint64 exponent = 0;
    const qsizetype first = at;
    for (; at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++at) {
        exponent = std::min(exponent * 10 + (text[at].unicode() - u'0'), kFarthestExponent);
    }
    ok = at > first;
    return negative ? -exponent : exponent;
}

// None for a text that spells no number (12abc, 1,5).
std::optional<SpelledDigits> SpelledDigitsOf(QStringView text) {
    text = text.trimmed();
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        ++at;
    }
    qint64 count = 0;          // digits read
    qint64 point = -1;         // digits before the point
    qint64 firstNonZero = -1;  // place among the digits
    qint64 lastNonZero = -1;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c >= u'0' && c <= u'9') {
            if (c != u'0') {
                firstNonZero = firstNonZero < 0 ? count : firstNonZero;
                lastNonZero = count;
            }
            ++count;
        } else if (c == u'.' && point < 0) {
            point = count;
        } else {
            break;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    point = point < 0 ? count : point;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        bool ok = false;
        point += ExponentOf(text, ++at, ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    if (firstNonZero < 0) {
        return SpelledDigits{};  // zero
    }
    return SpelledDigits{std::max<qint64>(point - firstNonZero, 0),
                         std::max<qint64>(lastNonZero + 1 - point, 0)};
}

bool SpelledFits(const std::optional<SpelledDigits>& spelled, const DecimalDigits& digits) {
    return !spelled ||
           (spelled->whole <= digits.precision - digits.scale && spelled->fraction <= digits.scale);
}

// A double fits when some decimal with the scale's digits after the point comes back from
// it: counted in units of the scale that decimal is the whole number nearest to the double,
// and the double's shortest text has no more digits after the point than it. Past
// kExactUnits, or for a scale finer than 15 digits, the shortest text is read.
bool DoubleFits(double value, const DecimalDigits& digits) {
    if (!std::isfinite(value)) {
        return false;
    }
    const bool narrow = digits.precision <= kDigitsADoubleTellsApart;
    if (digits.scale <= kDigitsADoubleTellsApart) {
        const auto unit = static_cast<double>(kTens[digits.scale]);
        const double scaled = value * unit;
        if (std::fabs(scaled) < kExactUnits) {
            const qint64 units = std::llround(scaled);
            return static_cast<double>(units) / unit == value &&
                   (!narrow || std::llabs(units) < kTens[digits.precision]);
        }
        if (narrow) {
            return false;  // more units than a column of 15 digits or fewer holds
        }
    }
    return SpelledFits(SpelledDigitsOf(QString::number(value, 'g', QLocale::FloatingPointShortest)),
                       digits);
}

// Digits of a whole number, none for zero.
int DigitsOfWhole(quint64 number) {
    int count = 0;
    for (; number != 0; number /= 10) {
        ++count;
    }
    return count;
}

bool IsDecimalType(int adoType) {
    using namespace platform::ado;
    return adoType == adDecimal || adoType == adNumeric || adoType == adVarNumeric;
}

QString DecimalValueText(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Float
               ? QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
               : value.toString().trimmed();
}

}  // namespace

std::optional<DecimalDigits> DeclaredDecimalDigits(const platform::ado::FieldType& type) {
    if (!IsDecimalType(type.type) || type.precision <= 0 || type.numericScale < 0 ||
        type.numericScale > type.precision) {
        return std::nullopt;
    }
    return DecimalDigits{type.precision, type.numericScale};
}

bool ChangedInDecimalColumn(const QVariant& value, const DecimalDigits& digits) {
    if (value.isNull()) {
        return false;
    }
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return !DoubleFits(value.toDouble(), digits);
        case QMetaType::Int:
        case QMetaType::LongLong: {
            const qint64 number = value.toLongLong();
            const quint64 magnitude =
                number < 0 ? 0 - static_cast<quint64>(number) : static_cast<quint64>(number);
            return DigitsOfWhole(magnitude) > digits.precision - digits.scale;
        }
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return DigitsOfWhole(value.toULongLong()) > digits.precision - digits.scale;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return !SpelledFits(SpelledDigitsOf(value.toString()), digits);
        default:
            return false;
    }
}

QString ChangedInDecimalColumnReason(const QString& column, const QVariant& value,
                                     const DecimalDigits& digits) {
    const QString text = DecimalValueText(value);
    const auto spelled = SpelledDigitsOf(text);
    if (spelled && spelled->whole <= digits.precision - digits.scale) {
        if (digits.scale == 0) {
            return RoundedIntoWholeNumbersReason(column, text);
        }
        return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                               QStringLiteral("strdecimalifissi"),
                               QStringLiteral("La colonna %1 tiene un numero fisso di decimali "
                                              "(%2): il valore %3 vi sarebbe arrotondato. Il "
                                              "record non è stato scritto."))
            .arg(column, QString::number(digits.scale), text);
    }
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QStringLiteral("strdecimalitroppogrande"),
                           QStringLiteral("La colonna %1 tiene solo numeri minori di %2 in valore "
                                          "assoluto: il valore %3 non vi entra. Il record non è "
                                          "stato scritto."))
        .arg(column,
             QStringLiteral("1") +
                 QString(std::max(digits.precision - digits.scale, 0), QLatin1Char('0')),
             text);
}
