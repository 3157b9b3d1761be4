/*
 * Carries statements, column values and error messages between Qt and raw ODBC handles, allowing
 * for the way the MariaDB driver counts wide characters. The driver's file name decides how a
 * prepared statement's length is given and whether a success with information is examined as a
 * refusal. The functions that take an `error` return false on failure and fill it from the
 * diagnostic records, so it must not be null; `affected` may be.
 */
#include "platform/ado/odbc_text.h"

#include <QByteArray>
#include <QSqlDriver>
#include <QStringList>
#include <iterator>
#include <memory>
#include <string>

#include "platform/ado/odbc_refusal.h"

namespace platform::ado {

QByteArray odbcDriverName(SQLHDBC connection) {
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_NAME, name, sizeof name, &length))) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(name));
}

bool isMariaDbOrMySqlDriver(const QByteArray& driverName) {
    const QByteArray name = driverName.toLower();
    return name.contains("maodbc") || name.contains("myodbc");
}

bool miscountsWideTexts(SQLHDBC connection) {
    return odbcDriverName(connection).contains("maodbc");
}

SQLHDBC odbcConnectionOf(const QSqlDatabase& database) {
    if (database.driverName() != u"QODBC" || database.driver() == nullptr) {
        return nullptr;
    }
    // The stored type is checked first because constData() is an untyped pointer and the cast
    // below checks nothing.
    const QVariant handle = database.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        return nullptr;
    }
    return *static_cast<const SQLHDBC*>(handle.constData());
}

bool executeZeroEnded(SQLHDBC connection, const QString& sql, qint64* affected, QString* error) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    // No statement exists at this point, so the connection holds the diagnostics.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) {
        *error = odbcDiagnostics(SQL_HANDLE_DBC, connection);
        return false;
    }
    // Frees the statement on each return below, after odbcDiagnostics has read the records that go
    // with it.
    const std::unique_ptr<void, void (*)(void*)> owner(
        statement, [](void* handle) { SQLFreeHandle(SQL_HANDLE_STMT, handle); });
    std::u16string text = sql.toStdU16String();
    const SQLRETURN result =
        SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
    // SQL_NO_DATA comes from an update or delete that matched no row and counts as done. A success
    // with information still has to pass the check for a MariaDB refusal.
    if ((!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) ||
        (result == SQL_SUCCESS_WITH_INFO &&
         refusedWithWarningState(connection, SQL_HANDLE_STMT, statement))) {
        *error = odbcDiagnostics(SQL_HANDLE_STMT, statement);
        return false;
    }
    if (affected != nullptr) {
        SQLSMALLINT columns = 0;
        SQLLEN rows = 0;
        // Result columns mark a query, which gives -1; an update of 3 rows has none and gives 3. A
        // row count the driver cannot tell gives -1 too.
        const bool query = SQL_SUCCEEDED(SQLNumResultCols(statement, &columns)) && columns > 0;
        *affected = query || !SQL_SUCCEEDED(SQLRowCount(statement, &rows)) ? -1 : rows;
    }
    return true;
}

bool prepareOdbcStatement(SQLHDBC connection, SQLHSTMT statement, const QString& sql,
                          QString* error) {
    const std::u16string text = sql.toStdU16String();
    // SQL_NTS makes the driver look for the closing zero, which std::u16string keeps after its
    // text.
    const SQLINTEGER length = miscountsWideTexts(connection) ? static_cast<SQLINTEGER>(SQL_NTS)
                                                             : static_cast<SQLINTEGER>(text.size());
    if (!SQL_SUCCEEDED(SQLPrepareW(
            statement, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.data())), length))) {
        *error = odbcDiagnostics(SQL_HANDLE_STMT, statement);
        return false;
    }
    return true;
}

bool readOdbcText(SQLHSTMT statement, int column, bool wide, QVariant& value, QString* error) {
    const SQLSMALLINT cType = wide ? SQL_C_WCHAR : SQL_C_CHAR;
    const qsizetype unit = wide ? 2 : 1;
    QByteArray bytes;
    char chunk[4096];
    // Each SQLGetData goes on where the last one stopped. A UTF-8 text of 5000 bytes takes two
    // turns: 4095 bytes with a reported length of 5000, then 905 with SQL_SUCCESS.
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN result = SQLGetData(statement, static_cast<SQLUSMALLINT>(column + 1), cType,
                                            chunk, sizeof chunk, &length);
        if (result == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(result)) {
            *error = odbcDiagnostics(SQL_HANDLE_STMT, statement);
            return false;
        }
        if (length == SQL_NULL_DATA) {
            value = QVariant();
            return true;
        }
        // a chunk that does not hold the rest ends in a terminating character
        const qsizetype room = static_cast<qsizetype>(sizeof chunk) - unit;
        // The length is what was left before this call, or SQL_NO_TOTAL when the driver cannot
        // tell; in both cases no more than `room` is in the chunk.
        bytes.append(chunk, length == SQL_NO_TOTAL || length > room ? room : length);
        if (result == SQL_SUCCESS) {
            break;
        }
    }
    if (bytes.isEmpty()) {
        value = QStringLiteral("");  // an empty text, which is not Null
        return true;
    }
    // Decoded only once the chunks are joined, since a UTF-8 character may be split between two of
    // them.
    value = wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                      bytes.size() / 2)
                 : QString::fromUtf8(bytes);
    return true;
}

bool readOdbcDouble(SQLHSTMT statement, int column, QVariant& value, QString* error) {
    double number = 0;
    SQLLEN length = 0;
    const SQLRETURN result = SQLGetData(statement, static_cast<SQLUSMALLINT>(column + 1),
                                        SQL_C_DOUBLE, &number, sizeof number, &length);
    if (!SQL_SUCCEEDED(result)) {
        *error = odbcDiagnostics(SQL_HANDLE_STMT, statement);
        return false;
    }
    // A Null leaves `number` at 0, so only the length tells it from a real zero.
    value = length == SQL_NULL_DATA ? QVariant() : QVariant(number);
    return true;
}

QString odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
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
        // The reported length is that of the whole message even when the buffer cut it: one of
        // 1500 characters gives 1023 here.
        messages.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                                           std::min<qsizetype>(length, std::size(text) - 1)));
    }
    return messages.isEmpty() ? QStringLiteral("The ODBC driver reported an error.")
                              : messages.join(u' ');
}

}  // namespace platform::ado
