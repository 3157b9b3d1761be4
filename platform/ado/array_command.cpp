#include "platform/ado/array_command.h"

#include <sql.h>
#include <sqlext.h>

#include <QSqlDriver>
#include <algorithm>
#include <cstring>

#include "platform/ado/driver_locale.h"
#include "platform/ado/odbc_parameter.h"
#include "platform/ado/odbc_text.h"

namespace platform::ado {

namespace detail {

// One column of the rows: its description and its values side by side, as the driver reads
// them (each value at a fixed distance from the previous, its length or Null beside it).
struct ColumnArray {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    SQLLEN width = 1;
    std::vector<char> values;
    std::vector<SQLLEN> indicators;
};

}  // namespace detail

namespace {

using detail::ColumnArray;

// Past this many bytes for one column of one batch (long texts, large binaries), the rows go
// the other way rather than holding the whole batch's copy at once.
constexpr std::size_t kMostColumnBytes = 8u << 20;

// The values of column `column` of `rows` as one array, described as BoundCommand describes
// each alone. False when the column's values would be described differently from one
// another (a text among dates, a number written with an exponent among decimals): such
// rows go one description per value.
bool fillColumn(ColumnArray& array, const std::vector<QVariantList>& rows, int column, bool wide) {
    std::vector<OdbcParameter> parameters(rows.size());
    bool described = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        OdbcParameter& p = parameters[r];
        prepareParameter(p, rows[r][column], adEmpty, wide);
        if (p.indicator == SQL_NULL_DATA) {
            continue;
        }
        if (!described) {
            described = true;
            array.cType = p.cType;
            array.sqlType = p.sqlType;
        } else if (p.cType != array.cType || p.sqlType != array.sqlType) {
            return false;
        }
        // The largest size and scale hold every value of the column as it is.
        array.columnSize = std::max(array.columnSize, p.columnSize);
        array.digits = std::max(array.digits, p.digits);
        array.width = std::max(array.width, p.bufferLength);
    }
    if (!described) {
        // Nulls only: typed as the first is when bound alone.
        array.cType = parameters.front().cType;
        array.sqlType = parameters.front().sqlType;
        array.columnSize = std::max<SQLULEN>(parameters.front().columnSize, 1);
    }
    if (array.cType == SQL_C_TYPE_TIMESTAMP) {
        // a value of fixed size: the driver steps from one to the next by the type's size
        array.width = sizeof(SQL_TIMESTAMP_STRUCT);
    }
    if (static_cast<std::size_t>(array.width) * rows.size() > kMostColumnBytes) {
        return false;
    }
    array.values.assign(static_cast<std::size_t>(array.width) * rows.size(), 0);
    array.indicators.resize(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const OdbcParameter& p = parameters[r];
        array.indicators[r] = p.indicator;
        if (p.indicator != SQL_NULL_DATA && p.bufferLength > 0) {
            std::memcpy(array.values.data() + r * static_cast<std::size_t>(array.width), p.data,
                        static_cast<std::size_t>(p.bufferLength));
        }
    }
    return true;
}

}  // namespace

// The prepared statement, with the arrays the driver reads when it runs.
struct ArrayCommand::Odbc {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    QString sql;
    std::vector<detail::ColumnArray> columns;
    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed = 0;

    ~Odbc() {
        if (statement != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        }
    }
};

ArrayCommand::ArrayCommand(const QSqlDatabase& database) : database_(database) {
    const SQLHDBC connection = odbcConnectionOf(database_);
    if (connection == nullptr || !database_.isOpen()) {
        return;
    }
    // The MariaDB driver sends a statement's rows to the server in one exchange and reports
    // a refused row as a refusal of the statement. Other drivers are left to the row path.
    available_ = odbcDriverName(connection).contains("maodbc");
    wide_ = database_.driver()->hasFeature(QSqlDriver::Unicode) && !miscountsWideTexts(connection);
}

ArrayCommand::~ArrayCommand() = default;

// Whether the statement just run wrote each of its `rows`. A row that ran "with information"
// may be one the server refused with a warning-class state; and the MariaDB driver, when the
// server refuses one row of the array, reports every row done though none was written: only
// its count of rows written tells. Rows in doubt go one by one, where each is judged alone.
bool ArrayCommand::everyRowWritten(std::size_t rows) const {
    const Odbc& odbc = *odbc_;
    SQLLEN written = -1;
    return odbc.processed == rows &&
           std::all_of(odbc.statuses.cbegin(), odbc.statuses.cend(),
                       [](SQLUSMALLINT status) { return status == SQL_PARAM_SUCCESS; }) &&
           SQL_SUCCEEDED(SQLRowCount(odbc.statement, &written)) &&
           written == static_cast<SQLLEN>(rows);
}

bool ArrayCommand::prepare(const QString& sql) {
    if (odbc_ && odbc_->sql == sql) {
        return true;
    }
    odbc_.reset();
    const SQLHDBC connection = odbcConnectionOf(database_);
    if (connection == nullptr) {
        lastError_ = QStringLiteral("The ODBC connection has no handle.");
        return false;
    }
    auto odbc = std::make_unique<Odbc>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &odbc->statement))) {
        lastError_ = odbcDiagnostics(SQL_HANDLE_DBC, connection);
        return false;
    }
    if (!prepareOdbcStatement(connection, odbc->statement, sql, &lastError_)) {
        return false;
    }
    odbc->sql = sql;
    odbc_ = std::move(odbc);
    return true;
}

ArrayCommand::Outcome ArrayCommand::Execute(const QString& sql,
                                            const std::vector<QVariantList>& rows) {
    lastError_.clear();
    if (!available_ || rows.empty() || !database_.isOpen()) {
        return Outcome::Unsuited;
    }
    const auto width = static_cast<int>(rows.front().size());
    if (std::any_of(rows.cbegin(), rows.cend(),
                    [width](const QVariantList& row) { return row.size() != width; })) {
        return Outcome::Unsuited;
    }
    const DriverLocaleScope driverLocale;
    std::vector<ColumnArray> columns(static_cast<std::size_t>(width));
    for (int c = 0; c < width; ++c) {
        if (!fillColumn(columns[static_cast<std::size_t>(c)], rows, c, wide_)) {
            return Outcome::Unsuited;
        }
    }
    if (!prepare(sql)) {
        return Outcome::Refused;
    }
    Odbc& odbc = *odbc_;
    odbc.columns = std::move(columns);
    odbc.statuses.assign(rows.size(), SQL_PARAM_UNUSED);
    odbc.processed = 0;
    const SQLHSTMT statement = odbc.statement;
    const auto attribute = [statement](SQLINTEGER name, SQLULEN value) {
        return SQL_SUCCEEDED(
            SQLSetStmtAttr(statement, name, reinterpret_cast<SQLPOINTER>(value), 0));
    };
    bool ok =
        attribute(SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN) &&
        attribute(SQL_ATTR_PARAMSET_SIZE, rows.size()) &&
        SQL_SUCCEEDED(
            SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, odbc.statuses.data(), 0)) &&
        SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &odbc.processed, 0));
    for (std::size_t c = 0; ok && c < odbc.columns.size(); ++c) {
        ColumnArray& a = odbc.columns[c];
        ok = SQL_SUCCEEDED(SQLBindParameter(
            statement, static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT, a.cType, a.sqlType,
            a.columnSize, a.digits, a.values.data(), a.width, a.indicators.data()));
    }
    if (!ok) {
        // The statement stays as it is; the rows go another way.
        lastError_ = odbcDiagnostics(SQL_HANDLE_STMT, statement);
        odbc_.reset();
        return Outcome::Unsuited;
    }
    const SQLRETURN result = SQLExecute(statement);
    if (result != SQL_SUCCESS || !everyRowWritten(rows.size())) {
        lastError_ = odbcDiagnostics(SQL_HANDLE_STMT, statement);
        if (lastError_.isEmpty()) {
            lastError_ = QStringLiteral("The database did not take every row of the statement.");
        }
        SQLFreeStmt(statement, SQL_CLOSE);
        return Outcome::Refused;
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    return Outcome::Done;
}

}  // namespace platform::ado
