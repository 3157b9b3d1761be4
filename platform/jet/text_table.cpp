/*
 * Moves table rows between text files and SQLite. TextTableReader turns a file into records in
 * steps: fillBuffer reads chunks, readLine cuts lines, readRawFields cuts fields, and convert
 * makes typed values through textFieldValue. loadTextTable runs next() over a whole file and
 * inserts each record within one savepoint, so a failure leaves no rows behind. The reader must be
 * opened before next(), which returns false both at the end and on failure; only the error text
 * tells them apart. TextFileWriter goes the other way: it gathers Windows-1252 bytes in memory,
 * and flush or close puts them in the file.
 */
#include "platform/jet/text_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "platform/codec/cp1252.h"
#include "platform/jet/failure.h"
#include "platform/jet/sql_tokens.h"
#include "platform/jet/sqlite_handle.h"
#include "platform/jet/text_table_dates.h"

namespace platform::jet {

namespace {

// The fill level, 1 MiB, at which flushIfFull writes the gathered bytes out.
constexpr qsizetype kWriteBuffer = 1 << 20;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "-" at most, then 1 to 18 digits and nothing else.
std::optional<qint64> plainWholeNumber(const QByteArray& bytes) {
    const qsizetype start = !bytes.isEmpty() && bytes[0] == '-' ? 1 : 0;
    const qsizetype digits = bytes.size() - start;
    // The largest qint64 has 19 digits, so 18 can never overflow the sum below. A lone "-" has no
    // digits and is refused; a longer number is left to the caller's general conversion.
    if (digits < 1 || digits > 18) {
        return std::nullopt;
    }
    qint64 n = 0;
    for (qsizetype i = start; i < bytes.size(); ++i) {
        if (!isDigit(bytes[i])) {
            return std::nullopt;
        }
        // For "-42" n goes from 4 to 42, and the sign is applied at the end.
        n = n * 10 + (bytes[i] - '0');
    }
    return start ? -n : n;
}

// "-" at most, digits, and at most one decimal symbol followed by digits; nothing else.
std::optional<double> plainDecimal(const QByteArray& bytes, QChar decimalSymbol) {
    // The copy below has room for 64 bytes, and the comparison with single bytes needs a decimal
    // symbol that is ASCII.
    if (decimalSymbol.unicode() >= 0x80 || bytes.size() > 64) {
        return std::nullopt;
    }
    const char symbol = static_cast<char>(decimalSymbol.unicode());
    char text[64];
    qsizetype i = !bytes.isEmpty() && bytes[0] == '-' ? 1 : 0;
    std::memcpy(text, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    qsizetype whole = 0;
    while (i < bytes.size() && isDigit(bytes[i])) {
        ++i;
        ++whole;
    }
    if (whole == 0) {
        return std::nullopt;
    }
    if (i < bytes.size()) {
        if (bytes[i] != symbol) {
            return std::nullopt;
        }
        // std::from_chars knows only the point, so the symbol is replaced in the copy: "12,5" with
        // a comma as symbol becomes "12.5".
        text[i++] = '.';
        qsizetype fraction = 0;
        while (i < bytes.size() && isDigit(bytes[i])) {
            ++i;
            ++fraction;
        }
        // Refuses "12," for its missing fraction and "1,2,3" because the digits stop before the
        // end.
        if (fraction == 0 || i != bytes.size()) {
            return std::nullopt;
        }
    }
    double d = 0;
    const auto [end, code] = std::from_chars(text, text + bytes.size(), d);
    if (code != std::errc() || end != text + bytes.size()) {
        return std::nullopt;
    }
    return d;
}

// Takes the thousands points out of the whole part of `number`: a sign, one to three digits
// (not beginning with a zero), then groups of three digits each after a point, then the
// decimal symbol or the end. False, leaving `number` as it was, when a point stands anywhere
// else (12.50, 0001.250, and 0.125 or 01.250, which group no thousands).
bool takeThousandsPoints(QString& number, QChar decimalSymbol) {
    // With a comma as decimal symbol, "-1.234,50" has its whole part at 1 to 6. The groups are 1
    // and 234, and the result is "-1234,50".
    qsizetype at = !number.isEmpty() && (number[0] == u'-' || number[0] == u'+') ? 1 : 0;
    qsizetype wholeEnd = number.indexOf(decimalSymbol, at);
    if (wholeEnd < 0) {
        wholeEnd = number.size();
    }
    const QStringList groups = number.mid(at, wholeEnd - at).split(u'.');
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QString& group = groups[g];
        // The size is tested before group[0] is read, so an empty first group, as in ".500", is
        // refused without touching a character.
        const bool sized =
            g == 0 ? group.size() >= 1 && group.size() <= 3 && group[0] != u'0' : group.size() == 3;
        if (!sized || !std::all_of(group.begin(), group.end(),
                                   [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            return false;
        }
    }
    // A point after the decimal symbol, as in "1,5.0", is part of no group and was not seen by the
    // loop above.
    if (number.indexOf(u'.', wholeEnd) >= 0) {
        return false;
    }
    number = number.left(at) + groups.join(QString()) + number.mid(wholeEnd);
    return true;
}

// Windows-1252 text. Bytes outside 0x80-0x9F mean the same character in Latin-1, whose
// conversion is much faster; the others take the code page's table.
constexpr char kStoredPattern[] = "yyyy-mm-dd hh:nn:ss";

// A single byte from 0x80 to 0x9F sends the whole text through the code page's table.
QString ansiText(const QByteArray& bytes) {
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x80 && u < 0xA0) {
            return platform::fromAnsi(bytes);
        }
    }
    return QString::fromLatin1(bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Reader

namespace {

// The longest text a column holds that is not a memo, and more than any number or date
// is written with.
constexpr qint64 kLongestText = 255;

// The most bytes a value of a file of `schema` can have: a quoted value that grows past it
// has run on into the records after it. -1 when a memo column may hold any length.
qint64 longestValue(const TextTableSchema& schema) {
    // One memo field lifts the limit for the whole file, because readRawFields applies it without
    // regard to the field it is in.
    for (const TextField& field : schema.fields) {
        if (field.type == TextFieldType::Memo) {
            return -1;
        }
    }
    // A character of UTF-8 takes up to four bytes.
    return schema.utf8 ? 4 * kLongestText : kLongestText;
}

}  // namespace

TextTableReader::TextTableReader(TextTableSchema schema, QString filePath)
    : schema_(std::move(schema)), filePath_(std::move(filePath)) {}

TextTableReader::~TextTableReader() = default;

// Sets up the state that next() works on; no record is read yet, only enough bytes to recognise a
// byte-order mark.
bool TextTableReader::open(QString* error) {
    file_.setFileName(filePath_);
    if (!file_.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(filePath_, file_.errorString()));
        return false;
    }
    line_ = 0;
    // Without a header line there is nothing to skip, so the first record counts as data.
    headerSkipped_ = !schema_.columnNameHeader;
    longestValue_ = longestValue(schema_);
    extra_ = {};
    buffer_.clear();
    bufferAt_ = 0;
    fileEnded_ = false;
    // A UTF-8 byte-order mark says how the file was written, it is no part of the first
    // record; whatever the declared character set, the file is read as UTF-8.
    while (buffer_.size() < 3 && fillBuffer()) {
    }
    markedUtf8_ = buffer_.startsWith("\xEF\xBB\xBF");
    notUtf8Line_ = 0;
    if (markedUtf8_) {
        // The mark's three bytes are stepped over, or they would become part of the first field.
        bufferAt_ = 3;
        schema_.utf8 = true;
        // The limit depends on the character set: without a memo column it rises here from 255 to
        // 1020 bytes if the schema did not already say UTF-8.
        longestValue_ = longestValue(schema_);
    }
    return true;
}

// Appends the next 64 KiB to the unread bytes; false when nothing more came. It may move the
// buffer, so pointers into it must be taken afresh afterwards, as readLine does on each turn.
bool TextTableReader::fillBuffer() {
    if (fileEnded_) {
        return false;
    }
    constexpr qint64 kChunk = 1 << 16;
    // Bytes already handed out are dropped first, which keeps the buffer from growing with the
    // file. Positions counted from bufferAt_ stay valid.
    if (bufferAt_ > 0) {
        buffer_.remove(0, bufferAt_);
        bufferAt_ = 0;
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kChunk);
    const qint64 got = file_.read(buffer_.data() + had, kChunk);
    // A failed read returns -1, which must not cut into the bytes that were there before.
    buffer_.resize(had + std::max<qint64>(got, 0));
    if (got <= 0) {
        fileEnded_ = true;
        return false;
    }
    return true;
}

// Gives the next physical line with its line end, which may be LF, CR or CR LF; false when no
// bytes are left. Keeping the line end lets a quoted value that spans lines hold its breaks
// unchanged.
bool TextTableReader::readLine(QByteArray& line) {
    auto take = [&](qsizetype length) {
        line = buffer_.mid(bufferAt_, length);
        bufferAt_ += length;
        ++line_;
        // Only the first bad line is kept, for the message in refusedAsNotUtf8. Checking line by
        // line is sound because the bytes of CR and LF never occur inside a longer UTF-8
        // character.
        if (markedUtf8_ && notUtf8Line_ == 0 && !QByteArrayView(line).isValidUtf8()) {
            notUtf8Line_ = line_;
        }
        return true;
    };
    qsizetype scanned = 0;  // bytes past bufferAt_ already known to hold no line end
    while (true) {
        const qsizetype available = buffer_.size() - bufferAt_;
        const char* start = buffer_.constData() + bufferAt_;
        const char* end = start + available;
        const char* stop =
            std::find_if(start + scanned, end, [](char c) { return c == '\n' || c == '\r'; });
        if (stop != end) {
            // A CR at the end of what is read may be the first half of a CR LF: read on.
            if (*stop == '\n' || stop + 1 < end || fileEnded_) {
                // For "ab\r\n" stop is 2 past start, so four bytes are taken. Counting the pair as
                // one keeps line_ from running ahead and no empty line appears between records.
                const bool crLf = *stop == '\r' && stop + 1 < end && stop[1] == '\n';
                return take(stop - start + (crLf ? 2 : 1));
            }
            scanned = stop - start;
        } else {
            scanned = available;
        }
        // If a CR was found and the file then proves to have ended, the loop turns once more;
        // fileEnded_ is now set, and the CR is accepted as a line end.
        if (!fillBuffer() && stop == end) {
            // The last line may have no line end.
            return available > 0 && take(available);
        }
    }
}

// Called once for a record with surplus fields. The old value of the counter is tested, so
// firstLine is set by the first such record alone.
void TextTableReader::noteExtraFields(qsizetype fields) {
    if (extra_.records++ == 0) {
        extra_.firstLine = recordLine_;
    }
    extra_.mostFields = std::max(extra_.mostFields, fields);
}

// Cuts one record into undecoded fields, with quoted running parallel to raw. False with no error
// set means the file has ended.
bool TextTableReader::readRawFields(QList<QByteArray>& raw, QList<bool>& quoted, QString* error) {
    raw.clear();
    quoted.clear();
    QByteArray line;
    // Blank lines carry no record.
    do {
        if (!readLine(line)) {
            return false;
        }
    } while (line == "\n" || line == "\r\n" || line == "\r");
    // Messages name the line on which the record starts; line_ moves on when a quoted value spans
    // several lines.
    recordLine_ = line_;

    auto stripEnd = [](QByteArray& text) {
        while (text.endsWith('\n') || text.endsWith('\r')) {
            text.chop(1);
        }
    };

    if (schema_.format == TextFormat::FixedLength) {
        stripEnd(line);
        // Positions count characters; in Windows-1252 a character is one byte.
        const QString text = schema_.utf8 ? QString::fromUtf8(line) : QString();
        qsizetype at = 0;
        for (const TextField& field : schema_.fields) {
            // Past the end of a short line mid() gives nothing, so the missing fields come out
            // empty and later become nulls.
            QByteArray piece =
                schema_.utf8 ? text.mid(at, field.width).toUtf8() : line.mid(at, field.width);
            at += field.width;
            raw.append(piece.trimmed());
            quoted.append(false);
        }
        // Text past the last field's width stands as one more field, so that it is noted.
        const QByteArray rest =
            schema_.utf8 ? text.mid(at).toUtf8().trimmed() : line.mid(at).trimmed();
        if (!rest.isEmpty()) {
            raw.append(rest);
            quoted.append(false);
        }
        return true;
    }

    // Fields are cut on bytes, so the delimiter is compared as a single byte.
    const char delimiter = static_cast<char>(schema_.delimiter.toLatin1());
    qsizetype i = 0;
    // Each turn reads one field. A delimiter at the end of the line leads to one more turn, so
    // "a;b;" gives a, b and an empty field.
    while (true) {
        QByteArray field;
        bool isQuoted = false;
        if (i < line.size() && line[i] == '"') {
            isQuoted = true;
            ++i;
            while (true) {
                if (i >= line.size()) {
                    QByteArray more;
                    // The value goes on in the next line. If there is none, the quote was never
                    // closed, and an error has to be set so that this is not taken for the regular
                    // end of the file.
                    if (!readLine(more)) {
                        setError(error, QStringLiteral("%1, line %2: a quoted text is not closed")
                                            .arg(filePath_)
                                            .arg(recordLine_));
                        return false;
                    }
                    // The new line is appended, so i stays a valid position. The line break before
                    // it is already in field.
                    line += more;
                    continue;
                }
                // The text up to the next quote in one piece.
                const qsizetype quote = line.indexOf('"', i);
                const qsizetype end = quote < 0 ? line.size() : quote;
                field.append(line.constData() + i, end - i);
                i = end;
                if (longestValue_ >= 0 && field.size() > longestValue_) {
                    // No column holds it: the quote that opened it is not closed, and the
                    // rest of the file need not be read to say so.
                    setError(error, QStringLiteral("%1, line %2: the quote that opens a value on "
                                                   "this line is not closed: the value runs "
                                                   "past %3 characters, more than any column "
                                                   "of the file holds")
                                        .arg(filePath_)
                                        .arg(recordLine_)
                                        .arg(kLongestText));
                    return false;
                }
                // No quote in the rest of the line: i now stands at its end, and the next turn
                // fetches another line.
                if (quote < 0) {
                    continue;
                }
                // Two quotes stand for one within the value: "a""b" in the file gives a"b.
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            // A closing quote ends its field: text after it means the quote that opened the
            // field was never closed where it should have been, and the reading has run on
            // into the records after it. Taking them for one value would lose them silently.
            const qsizetype after = i;
            // Blanks between the closing quote and the delimiter are passed over, unless the blank
            // is itself the delimiter.
            while (i < line.size() && line[i] == ' ' && line[i] != delimiter) {
                ++i;
            }
            if (i < line.size() && line[i] != delimiter && line[i] != '\r' && line[i] != '\n') {
                setError(error, QStringLiteral("%1, line %2: the quote that opens a value on this "
                                               "line is not closed before the end of its value "
                                               "(text follows a closing quote on line %3)")
                                    .arg(filePath_)
                                    .arg(recordLine_)
                                    .arg(recordLine_ + line.left(after).count('\n')));
                return false;
            }
        } else {
            // A quote counts as opening only at the very start of a field; further in, it is an
            // ordinary character.
            const qsizetype start = i;
            while (i < line.size() && line[i] != delimiter && line[i] != '\r' && line[i] != '\n') {
                ++i;
            }
            field = line.mid(start, i - start);
        }
        raw.append(field);
        quoted.append(isQuoted);
        // Stepping over the delimiter starts the next field; anything else here is the end of the
        // record.
        if (i < line.size() && line[i] == delimiter) {
            ++i;
            continue;
        }
        break;
    }
    return true;
}

// Converts one field with three outcomes: nullopt for a refused value, with the wanted form in
// expected; an invalid QVariant for a database null; otherwise the value to store.
std::optional<QVariant> textFieldValue(const TextTableSchema& schema, const TextField& field,
                                       const QByteArray& bytes, bool quoted, QString* expected) {
    // An unquoted empty field is null, while a quoted empty one goes on and becomes an empty text
    // in a text or memo column. In the other types it ends up null as well.
    if (bytes.isEmpty() && !quoted) {
        return QVariant();
    }
    // Numbers in the plain form the export writes are read from the bytes as they are;
    // every other form takes the general conversion below.
    if (field.type == TextFieldType::Short || field.type == TextFieldType::Long ||
        field.type == TextFieldType::Byte) {
        // A miss is no refusal: forms such as "+5" or a number with blanks around it are left for
        // toLongLong below.
        if (const auto n = plainWholeNumber(bytes)) {
            return QVariant(*n);
        }
    } else if (field.type == TextFieldType::Single || field.type == TextFieldType::Double ||
               field.type == TextFieldType::Currency) {
        if (const auto d = plainDecimal(bytes, schema.decimalSymbol)) {
            return QVariant(*d);
        }
    }
    // Both conditions are needed: the pattern says how the file writes dates, and storedDateParts
    // checks that these bytes really have that form.
    if (field.type == TextFieldType::DateTime &&
        schema.dateTimeFormat == QLatin1String(kStoredPattern) && storedDateParts(bytes)) {
        return QVariant(QString::fromLatin1(bytes));  // already the stored form
    }
    const QString text = schema.utf8 ? QString::fromUtf8(bytes) : ansiText(bytes);
    auto bad = [&](const QString& what) -> std::optional<QVariant> {
        if (expected) {
            *expected = what;
        }
        return std::nullopt;
    };
    switch (field.type) {
        case TextFieldType::Text:
        case TextFieldType::Memo:
            return QVariant(text);
        case TextFieldType::Short:
        case TextFieldType::Long:
        case TextFieldType::Byte: {
            if (text.trimmed().isEmpty()) {
                return QVariant();
            }
            bool ok = false;
            const qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok) {
                return bad(QStringLiteral("a whole number"));
            }
            return QVariant(n);
        }
        case TextFieldType::Single:
        case TextFieldType::Double:
        case TextFieldType::Currency: {
            QString number = text.trimmed();
            if (number.isEmpty()) {
                return QVariant();
            }
            if (schema.decimalSymbol != QLatin1Char('.')) {
                // With a decimal symbol other than the point, the point groups thousands, as
                // in the regional settings the program applies; a point anywhere else is no
                // part of a number of this file.
                if (number.contains(QLatin1Char('.')) &&
                    !takeThousandsPoints(number, schema.decimalSymbol)) {
                    return bad(QStringLiteral("a number"));
                }
                // The decimal symbol may become a point only after the thousands points are gone:
                // "1.234,5" is "1234,5" by now and turns into "1234.5".
                number.replace(schema.decimalSymbol, QLatin1Char('.'));
            }
            bool ok = false;
            const double d = number.toDouble(&ok);
            if (!ok) {
                return bad(QStringLiteral("a number"));
            }
            return QVariant(d);
        }
        case TextFieldType::DateTime: {
            if (text.trimmed().isEmpty()) {
                return QVariant();
            }
            const auto date = parseDatePattern(text, schema.dateTimeFormat);
            if (!date) {
                return bad(QStringLiteral("a date of the form ") + schema.dateTimeFormat);
            }
            // Dates leave here as text, like those passed through unchanged above.
            return QVariant(storedDateText(*date));
        }
        case TextFieldType::Bit: {
            // Lower case makes TRUE and True the same word as true.
            const QString b = text.trimmed().toLower();
            if (b.isEmpty()) {
                return QVariant();
            }
            if (b == QLatin1String("0") || b == QLatin1String("false") ||
                b == QLatin1String("no")) {
                return QVariant(qint64(0));
            }
            // Both 1 and -1 mean yes, and either is stored as 1.
            if (b == QLatin1String("-1") || b == QLatin1String("1") || b == QLatin1String("true") ||
                b == QLatin1String("yes")) {
                return QVariant(qint64(1));
            }
            return bad(QStringLiteral("a yes/no value"));
        }
    }
    return QVariant(text);
}

// Decodes as textFieldValue does, so a message shows the text that the conversion saw.
QString TextTableReader::fieldText(const QByteArray& bytes) const {
    return schema_.utf8 ? QString::fromUtf8(bytes) : ansiText(bytes);
}

// On success values has exactly one entry for each field of the schema: a short record is filled
// up with nulls, and surplus raw fields are left out. On failure it holds the fields before the
// refused one.
bool TextTableReader::convert(const QList<QByteArray>& raw, const QList<bool>& quoted,
                              QList<QVariant>& values, QString* error) {
    values.clear();
    values.reserve(schema_.fields.size());
    for (qsizetype f = 0; f < schema_.fields.size(); ++f) {
        const TextField& field = schema_.fields[f];
        if (f >= raw.size()) {
            values.append(QVariant());
            continue;
        }
        QString expected;
        auto value =
            textFieldValue(schema_, field, raw[f], f < quoted.size() && quoted[f], &expected);
        if (!value) {
            // Keeps the whole record as text, surplus fields included, so that a caller can show
            // it. The field index counts from 0 here and from 1 in the message.
            RefusedValue refused{recordLine_, f, {}};
            for (const QByteArray& bytes : raw) {
                refused.texts.append(fieldText(bytes));
            }
            // The last three texts go in with one arg() call, so a "%1" inside the value is not
            // taken for a place to fill.
            setError(error, QStringLiteral("%1, line %2, field %3 (\"%4\"): \"%5\" is not %6")
                                .arg(filePath_)
                                .arg(recordLine_)
                                .arg(f + 1)
                                .arg(field.name, refused.texts[f], expected));
            // Must come after the message, which still reads refused.texts.
            refused_ = std::move(refused);
            return false;
        }
        values.append(std::move(*value));
    }
    return true;
}

// Asked after each record read, so reading stops at the first record in which a bad line has
// turned up, before any of it is converted.
bool TextTableReader::refusedAsNotUtf8(QString* error) const {
    if (notUtf8Line_ == 0) {
        return false;
    }
    setError(error, QStringLiteral("%1, line %2: the file begins with a UTF-8 byte-order mark, "
                                   "but its bytes here are not UTF-8")
                        .arg(filePath_)
                        .arg(notUtf8Line_));
    return true;
}

// Clears error first, so that after a false return an empty text means the end of the file. A
// caller that needs to tell the two apart has to pass error.
bool TextTableReader::next(QList<QVariant>& values, QString* error) {
    if (error) {
        error->clear();
    }
    QList<QByteArray> raw;
    QList<bool> quoted;
    if (!headerSkipped_) {
        // The header is read as a record, not as a line, so a quoted column name that contains a
        // line break is skipped whole.
        headerSkipped_ = true;
        if (!readRawFields(raw, quoted, error) || refusedAsNotUtf8(error)) {
            return false;
        }
    }
    if (!readRawFields(raw, quoted, error) || refusedAsNotUtf8(error)) {
        return false;
    }
    // The first surplus field with content is enough; the record is then noted once, with its full
    // number of fields.
    for (qsizetype f = schema_.fields.size(); f < raw.size(); ++f) {
        // An empty field after the last (a line ending in its delimiter) holds nothing lost.
        if (!raw[f].isEmpty() || quoted[f]) {
            noteExtraFields(raw.size());
            break;
        }
    }
    return convert(raw, quoted, values, error);
}

// ---------------------------------------------------------------------------------------
// Loader

namespace {

// A savepoint that rolls back unless released: the load's all-or-nothing.
class Savepoint {
  public:
    // SAVEPOINT works inside a transaction that is already open, and starts one if there is none.
    explicit Savepoint(sqlite3* handle) : handle_(handle) {
        active_ = sqlite3_exec(handle_, "SAVEPOINT text_table_load", nullptr, nullptr, nullptr) ==
                  SQLITE_OK;
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint standing; the RELEASE after it takes
    // it off the stack.
    ~Savepoint() {
        if (active_) {
            sqlite3_exec(handle_, "ROLLBACK TO text_table_load", nullptr, nullptr, nullptr);
            sqlite3_exec(handle_, "RELEASE text_table_load", nullptr, nullptr, nullptr);
        }
    }
    bool started() const { return active_; }
    // After a failed release active_ stays true, so the destructor still rolls back.
    bool release() {
        const bool ok = sqlite3_exec(handle_, "RELEASE text_table_load", nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
        active_ = !ok;
        return ok;
    }

  private:
    sqlite3* handle_;
    bool active_ = false;
};

// Finalizes the statement on every way out of the load. Finalizing a null pointer does nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Integers and booleans are bound as integers and doubles as doubles; any other type goes in as
// its text.
bool bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (value.isNull()) {
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    }
    switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int64(stmt, index, value.toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
            return sqlite3_bind_double(stmt, index, value.toDouble()) == SQLITE_OK;
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone
            // when this function returns.
            return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        }
    }
}

}  // namespace

// Everything that can be refused without touching the database is checked first: the connection,
// the columns and the file. Only then does the savepoint begin, and each early return after it
// rolls back through the destructor.
bool loadTextTable(const QSqlDatabase& db, const TextTableSchema& schema, const QString& filePath,
                   const TextTableTarget& target, qint64* rows, QString* error,
                   TextTableReader::ExtraFields* extraFields, const TextRecordHook& beforeInsert,
                   std::optional<TextTableReader::RefusedValue>* refused) {
    if (rows) {
        *rows = 0;
    }
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        setError(error,
                 QStringLiteral("text table load: the connection is not an SQLite database"));
        return false;
    }
    // Columns and fields are matched by position, and an empty column name leaves its field out.
    if (target.columns.size() != schema.fields.size()) {
        setError(error, QStringLiteral("text table load: %1 target columns for %2 fields")
                            .arg(target.columns.size())
                            .arg(schema.fields.size()));
        return false;
    }
    QStringList names;
    QList<int> fieldIndexes;
    // fieldIndexes maps placeholders to fields: columns a, "" and c give 0 and 2, so the second
    // placeholder takes the value of the third field.
    for (qsizetype f = 0; f < target.columns.size(); ++f) {
        if (!target.columns[f].isEmpty()) {
            names.append(sql::quoteName(target.columns[f]));
            fieldIndexes.append(static_cast<int>(f));
        }
    }
    // The constants come after the fields, and the binding below relies on that order.
    for (const auto& constant : target.constants) {
        names.append(sql::quoteName(constant.first));
    }
    if (names.isEmpty()) {
        setError(error, QStringLiteral("text table load: no column to fill"));
        return false;
    }
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i) {
        marks.append(QStringLiteral("?"));
    }
    // The table name goes in as given, unlike the column names, so it has to arrive already
    // written for SQL.
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(target.table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));

    TextTableReader reader(schema, filePath);
    if (!reader.open(error)) {
        return false;
    }
    Savepoint savepoint(handle);
    if (!savepoint.started()) {
        setError(error, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    // Declared after the savepoint and so destroyed before it: the statement is finalized by the
    // time the rollback runs.
    Statement statement;
    const QByteArray insertUtf8 = insert.toUtf8();
    if (sqlite3_prepare_v2(handle, insertUtf8.constData(), -1, &statement.stmt, nullptr) !=
        SQLITE_OK) {
        setError(error,
                 QStringLiteral("%1\r\n%2").arg(QString::fromUtf8(sqlite3_errmsg(handle)), insert));
        return false;
    }
    const int constantsAt = static_cast<int>(fieldIndexes.size());
    // Bound once for all rows, since sqlite3_reset keeps bindings. SQLite counts placeholders from
    // 1: with two fields loaded, the first constant is number 3.
    for (qsizetype c = 0; c < target.constants.size(); ++c) {
        bindValue(statement.stmt, constantsAt + static_cast<int>(c) + 1,
                  target.constants[c].second);
    }
    QList<QVariant> values;
    qint64 count = 0;
    // next() clears its error text on each call and leaves it empty at the end, so the loop uses a
    // text of its own.
    QString readError;
    while (reader.next(values, &readError)) {
        // The hook runs before anything is bound and gets the record's number, counted from 1. Its
        // values include the fields that no column takes.
        if (beforeInsert) {
            beforeInsert(count + 1, values);
        }
        for (qsizetype i = 0; i < fieldIndexes.size(); ++i) {
            if (!bindValue(statement.stmt, static_cast<int>(i) + 1, values[fieldIndexes[i]])) {
                setError(error, QString::fromUtf8(sqlite3_errmsg(handle)));
                return false;
            }
        }
        // An INSERT that returns no rows finishes in a single step with SQLITE_DONE; any other
        // result, such as a broken constraint, ends the load.
        if (sqlite3_step(statement.stmt) != SQLITE_DONE) {
            setError(error, QStringLiteral("%1, line %2: %3")
                                .arg(filePath)
                                .arg(reader.lineNumber())
                                .arg(QString::fromUtf8(sqlite3_errmsg(handle))));
            return false;
        }
        // The statement must be reset before it can take new values for the next record.
        sqlite3_reset(statement.stmt);
        ++count;
    }
    // The loop ends in the same way for the end of the file and for a failure; only the text
    // tells. On failure rows says how many records had gone in, although the rollback takes them
    // out again.
    if (!readError.isEmpty()) {
        setError(error, readError);
        if (rows) {
            *rows = count;
        }
        if (refused) {
            *refused = reader.refusedValue();
        }
        return false;
    }
    sqlite3_finalize(statement.stmt);
    // Without this the destructor would finalize the same statement a second time.
    statement.stmt = nullptr;
    // When the savepoint is the outermost one, releasing it commits, so errors can still appear
    // here.
    if (!savepoint.release()) {
        setError(error, QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    // The results are handed over only once the rows are kept.
    if (rows) {
        *rows = count;
    }
    if (extraFields) {
        *extraFields = reader.extraFields();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Writer

TextFileWriter::~TextFileWriter() {
    // Closes the file but does not write what is still in buffer_; a caller that wants that text
    // in the file calls close() first.
    if (file_.isOpen()) {
        file_.close();
    }
}

bool TextFileWriter::open(const QString& path, QString* error) {
    file_.setFileName(path);
    failed_ = false;
    buffer_.clear();
    // The 64 KiB above the fill level leave room for the line that crosses it, so the buffer need
    // not be reallocated before flushIfFull empties it.
    buffer_.reserve(kWriteBuffer + (64 << 10));
    // The file is an exchange file (a whole table's rows): for its owner only, whatever the
    // umask, created so and closed again if it was there before.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        failed_ = true;
        // The reason is read before close(), which resets the device's error.
        setError(error, QStringLiteral("%1: %2").arg(path, file_.errorString()));
        file_.close();
        return false;
    }
    return true;
}

// Appends text to the buffer without touching the file. False means that the codec had to replace
// a character; the text is appended all the same.
bool TextFileWriter::write(const QString& text) {
    // Characters of Latin-1 outside 0x80-0x9F are the same byte in Windows-1252: the
    // common text goes straight into the buffer; any other character takes the codec.
    const qsizetype start = buffer_.size();
    buffer_.resize(start + text.size());
    char* out = buffer_.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x100 || (u >= 0x80 && u < 0xA0)) {
            // Takes back the characters already placed before the codec converts the whole text.
            // With start at 10, "a€" has put its a at 10 when the euro sign is met; without the
            // cut the a would appear twice.
            buffer_.truncate(start);
            bool replaced = false;
            buffer_ += platform::toAnsi(text, &replaced);
            return !replaced;
        }
        *out++ = static_cast<char>(u);
    }
    return true;
}

// Bytes go in unconverted, through the same buffer as write(), so the order of the calls is the
// order in the file.
void TextFileWriter::writeBytes(QByteArrayView bytes) {
    buffer_.append(bytes);
}

// A failure is lasting: once failed_ is set nothing more is written, and each later flush reports
// the failure again.
bool TextFileWriter::flush(QString* error) {
    if (!failed_ && !buffer_.isEmpty()) {
        // A partial write counts as a failure too, since the file would lack the rest.
        if (file_.write(buffer_) != buffer_.size()) {
            failed_ = true;
        }
        buffer_.truncate(0);  // keeps the capacity for the next lines
    }
    if (failed_) {
        setError(error, QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString()));
    }
    return !failed_;
}

// Meant to be called between lines. Below the fill level it writes nothing, but it still returns
// false after an earlier failure, without setting error again.
bool TextFileWriter::flushIfFull(QString* error) {
    if (buffer_.size() < kWriteBuffer) {
        return !failed_;
    }
    return flush(error);
}

// Calling it again is harmless: with the file closed it only repeats whether everything went well.
bool TextFileWriter::close(QString* error) {
    if (!file_.isOpen()) {
        return !failed_;
    }
    const bool flushed = flush(error);
    // QFile buffers as well, and its close() returns nothing, so its bytes are pushed out here
    // where a failure can still be noticed.
    const bool synced = file_.flush();
    file_.close();
    // Skipped when flush() has already failed, so that its message is not overwritten.
    if (flushed && (!synced || file_.error() != QFileDevice::NoError)) {
        failed_ = true;
        setError(error, QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString()));
        return false;
    }
    return flushed;
}

}  // namespace platform::jet
