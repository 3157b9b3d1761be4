/*
 * Turns a value of a source row into a cell for an SQLite insert, equal to what would come back if
 * the value were written to the text file and read again. The constructor sorts each column into a
 * kind by pairing its source type with its field type. With that kind, read takes a short cut for
 * values the trip would not change and for text that only needs the code page; the rest goes
 * through readThroughText, which spells, encodes and parses. bindTo then passes the filled cell to
 * the insert.
 */
#include "corvane/engine/copied_value.h"

#include <sqlite3.h>

#include <cmath>

#include "corvane/engine/export_value.h"
#include "corvane/engine/sqlite_rows.h"
#include "platform/ado/ado_types.h"
#include "platform/codec/cp1252.h"
#include "platform/jet/text_table.h"
#include "platform/jet/text_table_dates.h"

using platform::jet::TextFieldType;

namespace {

bool isWholeNumberField(TextFieldType t) {
    return t == TextFieldType::Short || t == TextFieldType::Long || t == TextFieldType::Byte;
}

bool isDecimalField(TextFieldType t) {
    return t == TextFieldType::Single || t == TextFieldType::Double || t == TextFieldType::Currency;
}

// Whole numbers up to here are doubles exactly, whichever way they are converted.
constexpr sqlite3_int64 kExactInDouble = sqlite3_int64(1) << 53;

}  // namespace

// The schema is kept by address, so it has to outlive the column.
CopiedColumn::CopiedColumn(const SyncColumn& column, bool isKey, platform::jet::TextField field,
                           const platform::jet::TextTableSchema& schema)
    : type_(column.type),
      isKey_(isKey),
      exported_(isExportedType(column.type)),
      field_(std::move(field)),
      schema_(&schema) {
    // The tests look at field_ because the parameter's content has already been moved into it.
    if (isTextType(type_) &&
        (field_.type == TextFieldType::Text || field_.type == TextFieldType::Memo)) {
        kind_ = Kind::Text;
    } else if (isNumberType(type_) && isWholeNumberField(field_.type)) {
        kind_ = Kind::WholeNumber;
    } else if (isNumberType(type_) && isDecimalField(field_.type)) {
        kind_ = Kind::Decimal;
    } else if (isDateType(type_) && field_.type == TextFieldType::DateTime &&
               schema.dateTimeFormat == QLatin1String("yyyy-mm-dd hh:nn:ss")) {
        // The short cut for dates keeps the stored text as it is, which suits only a schema that
        // writes dates in exactly this format.
        kind_ = Kind::Date;
    } else if (type_ == platform::ado::adBoolean && field_.type == TextFieldType::Bit) {
        kind_ = Kind::Boolean;
    }
}

bool CopiedCell::bindTo(sqlite3_stmt* insert, int parameter) const {
    switch (kind) {
        case Kind::Null:
            return sqlite3_bind_null(insert, parameter) == SQLITE_OK;
        case Kind::Integer:
            return sqlite3_bind_int64(insert, parameter, integer) == SQLITE_OK;
        case Kind::Real:
            return sqlite3_bind_double(insert, parameter, real) == SQLITE_OK;
        case Kind::Text:
            // SQLITE_STATIC makes SQLite use the cell's own buffer without a copy, so the cell has
            // to stay alive and unchanged while this binding is in use.
            return sqlite3_bind_text(insert, parameter, text.data(), static_cast<int>(text.size()),
                                     SQLITE_STATIC) == SQLITE_OK;
    }
    return false;
}

namespace {

// The four setters return true so that a reader can fill the cell and report success in one
// statement. They leave the members of other kinds as they were, so only the member that kind
// names is valid.
bool setNull(CopiedCell& into) {
    into.kind = CopiedCell::Kind::Null;
    return true;
}

bool setInteger(CopiedCell& into, qint64 value) {
    into.kind = CopiedCell::Kind::Integer;
    into.integer = value;
    return true;
}

bool setReal(CopiedCell& into, double value) {
    into.kind = CopiedCell::Kind::Real;
    into.real = value;
    return true;
}

bool setText(CopiedCell& into, const char* text, std::size_t size) {
    into.kind = CopiedCell::Kind::Text;
    // The bytes are copied because SQLite's own pointer does not outlast the next step of the
    // source statement.
    into.text.assign(text, size);
    return true;
}

}  // namespace

bool CopiedColumn::read(sqlite3_stmt* row, int column, CopiedCell& into) const {
    // Every look at the value through the value object: each sqlite3_column_* call pays
    // for the statement's checks again. The statement is stepped and read on this thread
    // only, so the object needs no protection of its own.
    sqlite3_value* value = sqlite3_column_value(row, column);
    const int storage = sqlite3_value_type(value);
    // A cell reused for another value must not keep the flag of the previous one.
    into.charactersReplaced = false;
    // A Null in an exported key column is not settled here: it goes on to exportValueText, which
    // is told that the column is a key. A column whose type is not exported gives Null whatever it
    // holds.
    if ((storage == SQLITE_NULL && !isKey_) || !exported_) {
        return setNull(into);
    }
    switch (kind_) {
        case Kind::Text:
        case Kind::Date:
            if (storage == SQLITE_TEXT) {
                // The text is fetched before its size, because fetching it may convert the value
                // and change the number of bytes.
                const unsigned char* text = sqlite3_value_text(value);
                const int size = sqlite3_value_bytes(value);
                // ASCII characters have the same bytes in UTF-8 and in the code page, so such text
                // needs no conversion. A date only has to be one that storedDateParts can take
                // apart.
                const bool same =
                    kind_ == Kind::Text
                        ? isPlainAscii(text, size)
                        : platform::jet::storedDateParts(
                              QByteArrayView(reinterpret_cast<const char*>(text), size))
                              .has_value();
                if (same) {
                    return setText(into, reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(size));
                }
                // Any other text reads back from the file as the code page holds it.
                if (kind_ == Kind::Text &&
                    platform::ansiRoundTrip(std::string_view(reinterpret_cast<const char*>(text),
                                                             static_cast<std::size_t>(size)),
                                            into.text, &into.charactersReplaced)) {
                    // ansiRoundTrip has already written the converted text into the cell, so only
                    // the kind is left to set.
                    into.kind = CopiedCell::Kind::Text;
                    return true;
                }
            }
            // A value not stored as text, a date of another form and a text that ansiRoundTrip
            // declines all continue with the full trip below.
            break;
        case Kind::WholeNumber:
            // SQLite gives a type to each value and not to the column, so a number column may hold
            // text, which then takes the long way.
            if (storage == SQLITE_INTEGER) {
                return setInteger(into, sqlite3_value_int64(value));
            }
            break;
        case Kind::Decimal:
            if (storage == SQLITE_FLOAT) {
                // Subnormal numbers are left to the file's path, whose reading calls them
                // an underflow.
                const double d = sqlite3_value_double(value);
                // isnormal is false for zero, which is why zero is tested separately; infinities
                // take the long way along with the subnormal numbers.
                if (std::isnormal(d) || d == 0.0) {
                    return setReal(into, d);
                }
            } else if (storage == SQLITE_INTEGER) {
                const sqlite3_int64 n = sqlite3_value_int64(value);
                // 9007199254740992 is still accepted here, while 9007199254740993 has no exact
                // double and takes the long way.
                if (n >= -kExactInDouble && n <= kExactInDouble) {
                    return setReal(into, static_cast<double>(n));
                }
            }
            break;
        case Kind::Boolean:
            if (storage == SQLITE_INTEGER) {
                // Any nonzero number counts as true, so both -1 and 5 become 1.
                return setInteger(into, sqlite3_value_int64(value) != 0 ? 1 : 0);
            }
            break;
        case Kind::Other:
            break;
    }
    return readThroughText(recordsetValue(row, column), into);
}

// Makes the trip through the file in memory: the value gets its file spelling, is encoded in the
// ANSI code page and is parsed by the field's rules. False means that the spelling was refused or
// that the text could not be read back.
bool CopiedColumn::readThroughText(const QVariant& value, CopiedCell& into) const {
    const auto spelled = exportValueText(type_, isKey_, value);
    if (!spelled) {
        return false;
    }
    // A value that could not stand unquoted in the file has been refused by its spelling.
    const QByteArray bytes = platform::toAnsi(spelled->text, &into.charactersReplaced);
    const auto read = platform::jet::textFieldValue(*schema_, field_, bytes, spelled->quoted);
    if (!read) {
        return false;
    }
    if (read->isNull()) {
        return setNull(into);
    }
    switch (read->typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            // Booleans share the integer cell, with true stored as 1 and false as 0.
            return setInteger(into, read->toLongLong());
        case QMetaType::Double:
            return setReal(into, read->toDouble());
        default: {
            // Everything else is stored as its string form, in the UTF-8 that sqlite3_bind_text
            // expects.
            const QByteArray utf8 = read->toString().toUtf8();
            return setText(into, utf8.constData(), static_cast<std::size_t>(utf8.size()));
        }
    }
}
