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

CopiedColumn::CopiedColumn(const SyncColumn& column, bool isKey, platform::jet::TextField field,
                           const platform::jet::TextTableSchema& schema)
    : type_(column.type),
      isKey_(isKey),
      exported_(isExportedType(column.type)),
      field_(std::move(field)),
      schema_(&schema) {
    if (isTextType(type_) &&
        (field_.type == TextFieldType::Text || field_.type == TextFieldType::Memo)) {
        kind_ = Kind::Text;
    } else if (isNumberType(type_) && isWholeNumberField(field_.type)) {
        kind_ = Kind::WholeNumber;
    } else if (isNumberType(type_) && isDecimalField(field_.type)) {
        kind_ = Kind::Decimal;
    } else if (isDateType(type_) && field_.type == TextFieldType::DateTime &&
               schema.dateTimeFormat == QLatin1String("yyyy-mm-dd hh:nn:ss")) {
        kind_ = Kind::Date;
    } else if (type_ == platform::ado::adBoolean && field_.type == TextFieldType::Bit) {
        kind_ = Kind::Boolean;
    }
}

bool CopiedColumn::bind(sqlite3_stmt* row, int column, sqlite3_stmt* insert, int parameter) const {
    const int storage = sqlite3_column_type(row, column);
    if ((storage == SQLITE_NULL && !isKey_) || !exported_) {
        return sqlite3_bind_null(insert, parameter) == SQLITE_OK;
    }
    switch (kind_) {
        case Kind::Text:
        case Kind::Date:
            if (storage == SQLITE_TEXT) {
                const unsigned char* text = sqlite3_column_text(row, column);
                const int size = sqlite3_column_bytes(row, column);
                const bool same =
                    kind_ == Kind::Text
                        ? isPlainAscii(text, size)
                        : platform::jet::storedDateParts(
                              QByteArrayView(reinterpret_cast<const char*>(text), size))
                              .has_value();
                if (same) {
                    return sqlite3_bind_text(insert, parameter, reinterpret_cast<const char*>(text),
                                             size, SQLITE_TRANSIENT) == SQLITE_OK;
                }
            }
            break;
        case Kind::WholeNumber:
            if (storage == SQLITE_INTEGER) {
                return sqlite3_bind_int64(insert, parameter, sqlite3_column_int64(row, column)) ==
                       SQLITE_OK;
            }
            break;
        case Kind::Decimal:
            if (storage == SQLITE_FLOAT) {
                // Subnormal numbers are left to the file's path, whose reading calls them
                // an underflow.
                const double d = sqlite3_column_double(row, column);
                if (std::isnormal(d) || d == 0.0) {
                    return sqlite3_bind_double(insert, parameter, d) == SQLITE_OK;
                }
            } else if (storage == SQLITE_INTEGER) {
                const sqlite3_int64 n = sqlite3_column_int64(row, column);
                if (n >= -kExactInDouble && n <= kExactInDouble) {
                    return sqlite3_bind_double(insert, parameter, static_cast<double>(n)) ==
                           SQLITE_OK;
                }
            }
            break;
        case Kind::Boolean:
            if (storage == SQLITE_INTEGER) {
                return sqlite3_bind_int64(insert, parameter,
                                          sqlite3_column_int64(row, column) != 0 ? 1 : 0) ==
                       SQLITE_OK;
            }
            break;
        case Kind::Other:
            break;
    }
    return bindThroughText(recordsetValue(row, column), insert, parameter);
}

bool CopiedColumn::bindThroughText(const QVariant& value, sqlite3_stmt* insert,
                                   int parameter) const {
    const auto spelled = exportValueText(type_, isKey_, value);
    if (!spelled) {
        return false;
    }
    // A value that could not stand unquoted in the file has been refused by its spelling.
    const QByteArray bytes = platform::toAnsi(spelled->text);
    const auto read = platform::jet::textFieldValue(*schema_, field_, bytes, spelled->quoted);
    if (!read) {
        return false;
    }
    if (read->isNull()) {
        return sqlite3_bind_null(insert, parameter) == SQLITE_OK;
    }
    switch (read->typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int64(insert, parameter, read->toLongLong()) == SQLITE_OK;
        case QMetaType::Double:
            return sqlite3_bind_double(insert, parameter, read->toDouble()) == SQLITE_OK;
        default: {
            const QByteArray utf8 = read->toString().toUtf8();
            return sqlite3_bind_text(insert, parameter, utf8.constData(),
                                     static_cast<int>(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
    }
}
