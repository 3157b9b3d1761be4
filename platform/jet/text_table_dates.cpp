/*
 * Turns date-times into text and back in two ways. Free patterns are cut into tokens, cached per
 * thread, and the same tokens drive both writing and reading. The stored form "yyyy-MM-dd
 * HH:mm:ss" has direct digit-by-digit paths for writing and for splitting into parts, which need
 * no tokens. Reading tries the strictest match first and falls back to other forms; a text that
 * fits none gives nullopt. Date-times built from text are wall-clock values held as UTC, and parts
 * a pattern lacks come from 1899-12-30 00:00:00.
 */
#include "platform/jet/text_table_dates.h"

#include <QHash>
#include <QVariant>

namespace platform::jet {

namespace {

// The first six values index the array in parseByTokens, so their order must match its defaults;
// Literal has no slot there.
enum class Part { Year, Month, Day, Hour, Minute, Second, Literal };

// `literal` has a meaning only when part is Literal; for the others it is a null character.
struct PatternToken {
    Part part;
    QChar literal;
};

// The pattern cut into its tokens; "mm" right after an "hh" (literals between aside) is
// minutes.
QList<PatternToken> tokenize(const QString& pattern) {
    QList<PatternToken> tokens;
    // Literals leave the flag alone, while a field other than the hour clears it: in "dd/mm hh:mm"
    // the first "mm" is the month, the second the minute.
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        // Lower-cased for matching only; a literal is taken from the pattern itself and so keeps
        // its case, as the "T" of an ISO form must.
        const QString rest = pattern.mid(i, 4).toLower();
        if (rest.startsWith(QLatin1String("yyyy"))) {
            tokens.append({Part::Year, {}});
            i += 4;
            afterHour = false;
        } else if (rest.startsWith(QLatin1String("mm"))) {
            tokens.append({afterHour ? Part::Minute : Part::Month, {}});
            i += 2;
            afterHour = false;
        } else if (rest.startsWith(QLatin1String("dd"))) {
            tokens.append({Part::Day, {}});
            i += 2;
            afterHour = false;
        } else if (rest.startsWith(QLatin1String("hh"))) {
            tokens.append({Part::Hour, {}});
            i += 2;
            afterHour = true;
        } else if (rest.startsWith(QLatin1String("nn"))) {
            tokens.append({Part::Minute, {}});
            i += 2;
            afterHour = false;
        } else if (rest.startsWith(QLatin1String("ss"))) {
            tokens.append({Part::Second, {}});
            i += 2;
            afterHour = false;
        } else {
            // A run too short for a field is literal text too: "yy" becomes two literal
            // characters, not a short year.
            tokens.append({Part::Literal, pattern.at(i)});
            ++i;
        }
    }
    return tokens;
}

// Patterns repeat for every value of a file: each is cut once.
const QList<PatternToken>& tokensOf(const QString& pattern) {
    // One cache per thread needs no lock. The returned reference holds only until the next call on
    // the same thread, which may clear or regrow the hash, so callers use it up before asking for
    // another pattern.
    thread_local QHash<QString, QList<PatternToken>> cache;
    auto it = cache.constFind(pattern);
    if (it == cache.constEnd()) {
        // Bounds the cache at 65 patterns; clearing comes before the insert, so the new entry
        // survives it.
        if (cache.size() > 64) {
            cache.clear();
        }
        it = cache.insert(pattern, tokenize(pattern));
    }
    return *it;
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Appends value as `width` digits, zeros in front; false (nothing appended) for a value the
// plain digits cannot show, which takes the general path.
bool appendDigits(QString& out, int value, int width) {
    // `width` must be 2 or 4, the widths the buffer and these limits are made for.
    if (value < 0 || (width == 2 && value > 99) || (width == 4 && value > 9999)) {
        return false;
    }
    char16_t digits[4];
    // Filled from the right: 7 in width 2 gives '7', then '0' before it.
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    out.append(reinterpret_cast<const QChar*>(digits), width);
    return true;
}

// Matches the whole text against the tokens from left to right. Two-digit fields take one or two
// digits, so "3/2/2024" fits "dd/mm/yyyy"; without separators "20240229" still splits as 4, 2 and
// 2.
std::optional<QDateTime> parseByTokens(const QString& text, const QList<PatternToken>& tokens) {
    int values[6] = {1899, 12, 30, 0, 0, 0};
    qsizetype at = 0;
    for (const PatternToken& token : tokens) {
        if (token.part == Part::Literal) {
            if (at >= text.size() || text.at(at) != token.literal) {
                return std::nullopt;
            }
            ++at;
            continue;
        }
        const int maxDigits = token.part == Part::Year ? 4 : 2;
        qsizetype digits = 0;
        int value = 0;
        while (at < text.size() && digits < maxDigits && text.at(at).isDigit()) {
            value = value * 10 + text.at(at).digitValue();
            ++at;
            ++digits;
        }
        // A year needs all four digits, so "24" is refused rather than read as the year 24.
        if (digits == 0 || (token.part == Part::Year && digits != 4)) {
            return std::nullopt;
        }
        values[static_cast<int>(token.part)] = value;
    }
    // Text left over is a mismatch: "2024-02-29 13:45" does not pass as "yyyy-mm-dd" with its time
    // dropped.
    if (at != text.size()) {
        return std::nullopt;
    }
    const QDate date(values[0], values[1], values[2]);
    const QTime time(values[3], values[4], values[5]);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    // Wall-clock values without a zone: UTC keeps every one valid (a local time could
    // fall into a daylight-saving gap) and spares a time-zone look-up per value.
    return QDateTime(date, time, Qt::UTC);
}

// A date and time with a fraction of a second after its seconds, as SQLite's date
// functions read it ("2024-02-29 13:45:59.123", any number of digits): the fraction is kept
// to the millisecond, which a date-time holds; the stored form and the web cut it.
std::optional<QDateTime> withFractionOfSecond(const QString& text) {
    // The last point must follow the first colon, which keeps the points of a date such as
    // "29.02.2024" from being taken for a fraction.
    const qsizetype point = text.lastIndexOf(u'.');
    if (point < 0 || point + 1 >= text.size() || text.indexOf(u':') < 0 ||
        text.indexOf(u':') > point) {
        return std::nullopt;
    }
    int milliseconds = 0;
    for (qsizetype i = point + 1; i < text.size(); ++i) {
        if (!text.at(i).isDigit()) {
            return std::nullopt;
        }
        // Only three digits count, though every one is checked: ".5" gives 500 and ".1239" gives
        // 123, cut and not rounded. The sum stays below 1000, so the seconds never carry over.
        if (i < point + 4) {
            milliseconds += text.at(i).digitValue() * (i == point + 1   ? 100
                                                       : i == point + 2 ? 10
                                                                        : 1);
        }
    }
    const QString whole = text.left(point);
    for (const char* form : {"yyyy-mm-dd hh:nn:ss", "yyyy-mm-ddThh:nn:ss"}) {
        if (auto when = parseByTokens(whole, tokensOf(QLatin1String(form)))) {
            return when->addMSecs(milliseconds);
        }
    }
    return std::nullopt;
}

}  // namespace

// Writes the value's own date and time without converting its zone; fractions of a second are
// dropped.
QString formatDatePattern(const QDateTime& value, const QString& pattern) {
    QString out;
    const QList<PatternToken>& tokens = tokensOf(pattern);
    out.reserve(tokens.size() * 2);
    const QDate date = value.date();
    const QTime time = value.time();
    for (const PatternToken& token : tokens) {
        switch (token.part) {
            case Part::Year:
                // A year such as 12024 does not fit four digits and is written in full by the
                // general path.
                if (!appendDigits(out, date.year(), 4)) {
                    out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
                }
                break;
            case Part::Month:
                if (!appendDigits(out, date.month(), 2)) {
                    out += twoDigits(date.month());
                }
                break;
            case Part::Day:
                if (!appendDigits(out, date.day(), 2)) {
                    out += twoDigits(date.day());
                }
                break;
            case Part::Hour:
                if (!appendDigits(out, time.hour(), 2)) {
                    out += twoDigits(time.hour());
                }
                break;
            case Part::Minute:
                if (!appendDigits(out, time.minute(), 2)) {
                    out += twoDigits(time.minute());
                }
                break;
            case Part::Second:
                if (!appendDigits(out, time.second(), 2)) {
                    out += twoDigits(time.second());
                }
                break;
            case Part::Literal:
                out += token.literal;
                break;
        }
    }
    return out;
}

// The given pattern goes first, so it decides any text it can read. With "dd/mm/yyyy",
// "2024-02-29" fails where "/" is expected after "20" and is then read by the last ISO form.
std::optional<QDateTime> parseDatePattern(const QString& text, const QString& pattern) {
    const QString trimmed = text.trimmed();
    if (auto byPattern = parseByTokens(trimmed, tokensOf(pattern))) {
        return byPattern;
    }
    static const QString isoForms[] = {
        QStringLiteral("yyyy-mm-dd hh:nn:ss"), QStringLiteral("yyyy-mm-ddThh:nn:ss"),
        QStringLiteral("yyyy-mm-dd hh:nn"), QStringLiteral("yyyy-mm-dd")};
    for (const QString& form : isoForms) {
        if (auto iso = parseByTokens(trimmed, tokensOf(form))) {
            return iso;
        }
    }
    return std::nullopt;
}

// Only the hour counts: a pattern of "nn:ss" alone gives false.
bool patternHasTime(const QString& pattern) {
    return pattern.contains(QLatin1String("hh"), Qt::CaseInsensitive);
}

QString storedDateText(const QDateTime& value) {
    // Written digit by digit: the general formatter costs more than the rest of a row's
    // load. Years of other than four digits keep the formatter's own form.
    const QDate date = value.date();
    const QTime time = value.time();
    // In this range the year always fits four digits, so the results of appendDigits need no
    // check. An invalid value goes to toString below, which gives an empty text.
    if (value.isValid() && date.year() >= 1000 && date.year() <= 9999) {
        QString out;
        out.reserve(19);
        appendDigits(out, date.year(), 4);
        out += QLatin1Char('-');
        appendDigits(out, date.month(), 2);
        out += QLatin1Char('-');
        appendDigits(out, date.day(), 2);
        out += QLatin1Char(' ');
        appendDigits(out, time.hour(), 2);
        out += QLatin1Char(':');
        appendDigits(out, time.minute(), 2);
        out += QLatin1Char(':');
        appendDigits(out, time.second(), 2);
        return out;
    }
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A date or time type always yields a date-time, even an invalid one if the value was null, so
// isValid() still matters to the caller. Other types are read as text, and a null or empty one
// gives nullopt.
std::optional<QDateTime> dateTimeFromValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDateTime: {
            // As written, without a zone: a driver's local date-time in a daylight-saving
            // gap is invalid but keeps its date and time.
            const QDateTime when = value.toDateTime();
            return when.isValid() ? when : QDateTime(when.date(), when.time(), Qt::UTC);
        }
        case QMetaType::QDate:
            return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        case QMetaType::QTime:
            // The same day parseByTokens assumes, so a QTime and the text "13:45:00" give equal
            // date-times.
            return QDateTime(QDate(1899, 12, 30), value.toTime(), Qt::UTC);
        default:
            break;
    }
    const QString text = value.toString().trimmed();
    // parseDatePattern also tries the ISO forms, so a date alone passes here as midnight. A text
    // with a fraction fails because of its leftover digits and goes on to the next step.
    if (auto full = parseDatePattern(text, QStringLiteral("yyyy-mm-dd hh:nn:ss"))) {
        return full;
    }
    if (auto fraction = withFractionOfSecond(text)) {
        return fraction;
    }
    const QList<PatternToken>& timeOnly = tokensOf(QStringLiteral("hh:nn:ss"));
    if (auto time = parseByTokens(text, timeOnly)) {
        return time;
    }
    return std::nullopt;
}

namespace {

// Reads the stored form by fixed positions, with no trimming and no short fields. `Text` needs
// only size() and an operator[] whose result casts to int.
template <typename Text>
std::optional<DateParts> partsOf(const Text& text) {
    // Checked first because everything below indexes up to position 18 without looking at the
    // size.
    if (text.size() != 19) {
        return std::nullopt;
    }
    auto number = [&](qsizetype from, qsizetype digits, int* value) {
        int n = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            const int c = static_cast<int>(text[i]);
            // Only ASCII digits pass; a byte above 127 is refused whether char is signed or not.
            if (c < '0' || c > '9') {
                return false;
            }
            n = n * 10 + (c - '0');
        }
        *value = n;
        return true;
    };
    auto is = [&](qsizetype at, char c) { return static_cast<int>(text[at]) == c; };
    DateParts p;
    if (!number(0, 4, &p.year) || !is(4, '-') || !number(5, 2, &p.month) || !is(7, '-') ||
        !number(8, 2, &p.day) || !is(10, ' ') || !number(11, 2, &p.hour) || !is(13, ':') ||
        !number(14, 2, &p.minute) || !is(16, ':') || !number(17, 2, &p.second)) {
        return std::nullopt;
    }
    // Years below 1000 are refused, the same lower bound storedDateText sets for its direct path.
    if (p.year < 1000 || !QDate::isValid(p.year, p.month, p.day) ||
        !QTime::isValid(p.hour, p.minute, p.second)) {
        return std::nullopt;
    }
    return p;
}

}  // namespace

std::optional<DateParts> storedDateParts(QStringView text) {
    // Hands out plain code units, since partsOf casts each element to int.
    struct Chars {
        QStringView t;
        qsizetype size() const { return t.size(); }
        char16_t operator[](qsizetype i) const { return t[i].unicode(); }
    };
    return partsOf(Chars{text});
}

// The form is pure ASCII, so bytes can be compared without decoding them first.
std::optional<DateParts> storedDateParts(QByteArrayView text) {
    return partsOf(text);
}

}  // namespace platform::jet
