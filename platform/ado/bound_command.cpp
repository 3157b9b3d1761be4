#include "platform/ado/bound_command.h"

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/driver_locale.h"

namespace platform::ado {

namespace {

enum class BindAs { Text, Number, Date, Boolean, Binary };

// Longer texts go as long data, as the drivers expect of a memo.
constexpr qsizetype kLongText = 4000;

BindAs bindAsForType(DataType type) {
    switch (type) {
        case adSmallInt:
        case adInteger:
        case adSingle:
        case adDouble:
        case adCurrency:
        case adDecimal:
        case adTinyInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
        case adVarNumeric:
            return BindAs::Number;
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            return BindAs::Date;
        case adBoolean:
            return BindAs::Boolean;
        case adBinary:
        case adVarBinary:
        case adLongVarBinary:
            return BindAs::Binary;
        default:
            return BindAs::Text;
    }
}

BindAs bindAsForValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return BindAs::Number;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return BindAs::Date;
        case QMetaType::Bool:
            return BindAs::Boolean;
        case QMetaType::QByteArray:
            return BindAs::Binary;
        default:
            return BindAs::Text;
    }
}

// A number's decimal text, "." before the decimals whatever the locale; a number held as
// text keeps its digits, a decimal comma made a point. Empty when it is no number.
QByteArray numberText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::Bool:
            return value.toBool() ? "1" : "0";
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return QByteArray::number(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
            return QByteArray::number(value.toULongLong());
        default:
            break;
    }
    QString text = value.toString().trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    text.toDouble(&ok);
    return ok ? text.toLatin1() : QByteArray();
}

QDateTime dateTimeFrom(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) {
        return value.toDateTime();
    }
    if (value.typeId() == QMetaType::QDate) {
        return QDateTime(value.toDate(), QTime(0, 0));
    }
    const QString text = value.toString().trimmed();
    for (const char* pattern :
         {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime when = QDateTime::fromString(text, QLatin1String(pattern));
        if (when.isValid()) {
            return when;
        }
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

QString diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    QStringList messages;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLWCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &native, text,
                                          static_cast<SQLSMALLINT>(std::size(text)), &length))) {
            break;
        }
        messages.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                                           std::min<qsizetype>(length, std::size(text) - 1)));
    }
    return messages.isEmpty() ? QStringLiteral("The ODBC driver reported an error.")
                              : messages.join(u' ');
}

}  // namespace

// A statement handle of the connection, with the buffers of its bound values, which the
// driver reads when the statement runs.
struct BoundCommand::Odbc {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    std::vector<QByteArray> buffers;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<SQLLEN> indicators;
    bool hasRows = false;
    bool wide = true;  // texts travel as wide characters

    ~Odbc() {
        if (statement != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        }
    }
};

BoundCommand::BoundCommand(const QSqlDatabase& database) : database_(database) {}

BoundCommand::~BoundCommand() = default;

bool BoundCommand::Execute(const QString& sql, const QVariantList& values,
                           const QList<DataType>& types) {
    lastError_.clear();
    odbc_.reset();
    query_.reset();
    if (!database_.isOpen()) {
        lastError_ = QStringLiteral("The connection is closed.");
        return false;
    }
    if (database_.driverName() != u"QODBC") {
        query_ = std::make_unique<QSqlQuery>(database_);
        query_->setForwardOnly(true);
        bool ok = query_->prepare(sql);
        for (const QVariant& value : values) {
            query_->addBindValue(value);
        }
        ok = ok && query_->exec();
        if (!ok) {
            lastError_ = errorText(query_->lastError());
        }
        return ok;
    }

    const QVariant handle = database_.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        lastError_ = QStringLiteral("The ODBC connection has no handle.");
        return false;
    }
    const SQLHDBC connection = *static_cast<const SQLHDBC*>(handle.constData());
    // Qt's driver has found out whether this ODBC driver takes wide characters.
    const bool wide = database_.driver()->hasFeature(QSqlDriver::Unicode);
    const DriverLocaleScope driverLocale;
    auto odbc = std::make_unique<Odbc>();
    odbc->wide = wide;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &odbc->statement))) {
        lastError_ = diagnostics(SQL_HANDLE_DBC, connection);
        return false;
    }
    const std::u16string text = sql.toStdU16String();
    if (!SQL_SUCCEEDED(SQLPrepareW(odbc->statement,
                                   reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data())),
                                   static_cast<SQLINTEGER>(text.size())))) {
        lastError_ = diagnostics(SQL_HANDLE_STMT, odbc->statement);
        return false;
    }
    const auto count = static_cast<std::size_t>(values.size());
    odbc->buffers.resize(count);
    odbc->stamps.resize(count);
    odbc->indicators.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QVariant& value = values[static_cast<int>(i)];
        const DataType type =
            i < static_cast<std::size_t>(types.size()) ? types[static_cast<int>(i)] : adEmpty;
        BindAs as = type != adEmpty ? bindAsForType(type) : bindAsForValue(value);
        QByteArray& buffer = odbc->buffers[i];
        SQLLEN& indicator = odbc->indicators[i];
        SQLSMALLINT cType = wide ? SQL_C_WCHAR : SQL_C_CHAR;
        SQLSMALLINT sqlType = wide ? SQL_WVARCHAR : SQL_VARCHAR;
        SQLULEN columnSize = 1;
        SQLSMALLINT digits = 0;
        SQLPOINTER data = nullptr;
        SQLLEN bufferLength = 0;
        if (as == BindAs::Number && !value.isNull()) {
            buffer = numberText(value);
            if (buffer.isEmpty()) {
                as = BindAs::Text;  // not a number: the source judges the text
            }
        }
        if (as == BindAs::Date && !value.isNull() && !dateTimeFrom(value).isValid()) {
            as = BindAs::Text;
        }
        if (value.isNull()) {
            indicator = SQL_NULL_DATA;
            switch (as) {
                case BindAs::Number:
                    cType = SQL_C_CHAR;
                    sqlType = SQL_DECIMAL;
                    columnSize = 15;
                    break;
                case BindAs::Date:
                    cType = SQL_C_TYPE_TIMESTAMP;
                    sqlType = SQL_TYPE_TIMESTAMP;
                    columnSize = 19;
                    data = &odbc->stamps[i];
                    break;
                case BindAs::Boolean:
                    cType = SQL_C_BIT;
                    sqlType = SQL_BIT;
                    break;
                case BindAs::Binary:
                    cType = SQL_C_BINARY;
                    sqlType = SQL_VARBINARY;
                    break;
                case BindAs::Text:
                    break;
            }
        } else {
            switch (as) {
                case BindAs::Number: {
                    cType = SQL_C_CHAR;
                    sqlType = SQL_DECIMAL;
                    const qsizetype point = buffer.indexOf('.');
                    const bool exponent = buffer.contains('e') || buffer.contains('E');
                    digits = static_cast<SQLSMALLINT>(
                        point < 0 || exponent ? 0 : buffer.size() - point - 1);
                    if (exponent) {
                        sqlType = SQL_DOUBLE;
                    }
                    columnSize = static_cast<SQLULEN>(std::max<qsizetype>(buffer.size(), 1));
                    data = buffer.data();
                    bufferLength = buffer.size();
                    indicator = buffer.size();
                    break;
                }
                case BindAs::Date: {
                    const QDateTime when = dateTimeFrom(value);
                    SQL_TIMESTAMP_STRUCT& stamp = odbc->stamps[i];
                    stamp.year = static_cast<SQLSMALLINT>(when.date().year());
                    stamp.month = static_cast<SQLUSMALLINT>(when.date().month());
                    stamp.day = static_cast<SQLUSMALLINT>(when.date().day());
                    stamp.hour = static_cast<SQLUSMALLINT>(when.time().hour());
                    stamp.minute = static_cast<SQLUSMALLINT>(when.time().minute());
                    stamp.second = static_cast<SQLUSMALLINT>(when.time().second());
                    stamp.fraction = 0;
                    cType = SQL_C_TYPE_TIMESTAMP;
                    sqlType = SQL_TYPE_TIMESTAMP;
                    columnSize = 19;
                    data = &stamp;
                    bufferLength = sizeof stamp;
                    indicator = sizeof stamp;
                    break;
                }
                case BindAs::Boolean: {
                    const bool set =
                        value.typeId() == QMetaType::QString
                            ? value.toString().trimmed() != u"0" &&
                                  value.toString().compare(u"false", Qt::CaseInsensitive) != 0
                            : value.toDouble() != 0.0 || value.toBool();
                    buffer = QByteArray(1, set ? 1 : 0);
                    cType = SQL_C_BIT;
                    sqlType = SQL_BIT;
                    data = buffer.data();
                    bufferLength = 1;
                    indicator = 1;
                    break;
                }
                case BindAs::Binary:
                    buffer = value.toByteArray();
                    cType = SQL_C_BINARY;
                    sqlType = SQL_VARBINARY;
                    columnSize = static_cast<SQLULEN>(std::max<qsizetype>(buffer.size(), 1));
                    data = buffer.data();
                    bufferLength = buffer.size();
                    indicator = buffer.size();
                    break;
                case BindAs::Text: {
                    const QString string = value.toString();
                    const bool longText = string.size() > kLongText;
                    if (wide) {
                        buffer = QByteArray(reinterpret_cast<const char*>(string.utf16()),
                                            string.size() * 2);
                        sqlType = longText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                    } else {
                        // a driver without wide characters takes UTF-8, as Qt sends it
                        buffer = string.toUtf8();
                        cType = SQL_C_CHAR;
                        sqlType = longText ? SQL_LONGVARCHAR : SQL_VARCHAR;
                    }
                    columnSize = static_cast<SQLULEN>(std::max<qsizetype>(string.size(), 1));
                    data = buffer.data();
                    bufferLength = buffer.size();
                    indicator = buffer.size();
                    break;
                }
            }
        }
        if (!SQL_SUCCEEDED(SQLBindParameter(odbc->statement, static_cast<SQLUSMALLINT>(i + 1),
                                            SQL_PARAM_INPUT, cType, sqlType, columnSize, digits,
                                            data, bufferLength, &indicator))) {
            lastError_ = diagnostics(SQL_HANDLE_STMT, odbc->statement);
            return false;
        }
    }
    const SQLRETURN result = SQLExecute(odbc->statement);
    if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
        lastError_ = diagnostics(SQL_HANDLE_STMT, odbc->statement);
        return false;
    }
    SQLSMALLINT columns = 0;
    odbc->hasRows = SQL_SUCCEEDED(SQLNumResultCols(odbc->statement, &columns)) && columns > 0;
    odbc_ = std::move(odbc);
    return true;
}

qint64 BoundCommand::RecordsAffected() const {
    if (query_) {
        return query_->numRowsAffected();
    }
    if (!odbc_) {
        return -1;
    }
    SQLLEN rows = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(odbc_->statement, &rows))) {
        return -1;
    }
    return rows;
}

bool BoundCommand::Next() {
    if (query_) {
        return query_->next();
    }
    if (!odbc_ || !odbc_->hasRows) {
        return false;
    }
    const DriverLocaleScope driverLocale;
    const SQLRETURN result = SQLFetch(odbc_->statement);
    if (result == SQL_NO_DATA) {
        return false;
    }
    if (!SQL_SUCCEEDED(result)) {
        lastError_ = diagnostics(SQL_HANDLE_STMT, odbc_->statement);
        return false;
    }
    return true;
}

QVariant BoundCommand::Value(int column) {
    if (query_) {
        return query_->isNull(column) ? QVariant() : query_->value(column);
    }
    if (!odbc_) {
        return {};
    }
    const DriverLocaleScope driverLocale;
    if (!odbc_->wide) {
        return narrowValue(column);
    }
    QString text;
    SQLWCHAR chunk[1024];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN result = SQLGetData(odbc_->statement, static_cast<SQLUSMALLINT>(column + 1),
                                            SQL_C_WCHAR, chunk, sizeof chunk, &length);
        if (result == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(result)) {
            lastError_ = diagnostics(SQL_HANDLE_STMT, odbc_->statement);
            return {};
        }
        if (length == SQL_NULL_DATA) {
            return {};
        }
        const qsizetype room = static_cast<qsizetype>(std::size(chunk)) - 1;
        const qsizetype got =
            length == SQL_NO_TOTAL || length / 2 > room ? room : static_cast<qsizetype>(length / 2);
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(chunk), got);
        if (result == SQL_SUCCESS) {
            break;
        }
    }
    return text;
}

QVariant BoundCommand::narrowValue(int column) {
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN result = SQLGetData(odbc_->statement, static_cast<SQLUSMALLINT>(column + 1),
                                            SQL_C_CHAR, chunk, sizeof chunk, &length);
        if (result == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(result)) {
            lastError_ = diagnostics(SQL_HANDLE_STMT, odbc_->statement);
            return {};
        }
        if (length == SQL_NULL_DATA) {
            return {};
        }
        const qsizetype room = static_cast<qsizetype>(sizeof chunk) - 1;
        bytes.append(chunk, length == SQL_NO_TOTAL || length > room ? room : length);
        if (result == SQL_SUCCESS) {
            break;
        }
    }
    return QString::fromUtf8(bytes);
}

}  // namespace platform::ado
