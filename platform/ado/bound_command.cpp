/*
 * Runs one statement with its values bound, on one of two paths picked by the connection's driver
 * name: a QSqlQuery for any driver but QODBC, an ODBC statement handle of its own for QODBC.
 * Execute drops the previous run's result first and leaves at most one of query_ and odbc_ set.
 * RecordsAffected, Next and Value look at which one is set to know where to read, so they follow
 * an Execute, and Next goes before Value.
 */
#include "platform/ado/bound_command.h"

#include <sql.h>
#include <sqlext.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/driver_locale.h"
#include "platform/ado/odbc_parameter.h"
#include "platform/ado/odbc_refusal.h"
#include "platform/ado/odbc_text.h"

namespace platform::ado {

// A statement handle of the connection, with the buffers of its bound values, which the
// driver reads when the statement runs.
struct BoundCommand::Odbc {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    std::vector<OdbcParameter> parameters;  // sized once: the driver holds pointers into them
    bool hasRows = false;
    bool wide = true;  // texts travel as wide characters

    // The body runs before the members are destroyed, so the handle goes while the buffers bound
    // to it still exist. It also frees the handle on each early return of Execute.
    ~Odbc() {
        if (statement != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        }
    }
};

BoundCommand::BoundCommand(const QSqlDatabase& database) : database_(database) {}

// Defined here because unique_ptr must see the whole of Odbc to delete it.
BoundCommand::~BoundCommand() = default;

const BoundCommand::DriverTraits& BoundCommand::driverTraits(void* connection) {
    // Execute turns a null handle away first, so the initial null driverOf never matches and the
    // first call asks the driver.
    if (driverTraits_.driverOf != connection) {
        driverTraits_.driverOf = connection;
        driverTraits_.miscountsWideTexts = miscountsWideTexts(connection);
        // SQLite's driver writes a bound time stamp with a fraction of a second, ".000"
        // included, into a column that keeps text.
        driverTraits_.writesStampsWithFraction = odbcDriverName(connection).contains("sqlite3odbc");
    }
    return driverTraits_;
}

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
        // A failed prepare skips exec, so lastError() still tells why the prepare failed.
        ok = ok && query_->exec();
        if (!ok) {
            lastError_ = errorText(query_->lastError());
        }
        return ok;
    }

    const SQLHDBC connection = odbcConnectionOf(database_);
    if (connection == nullptr) {
        lastError_ = QStringLiteral("The ODBC connection has no handle.");
        return false;
    }
    // Qt's driver has found out whether this ODBC driver takes wide characters.
    const DriverTraits& traits = driverTraits(connection);
    const bool wide =
        database_.driver()->hasFeature(QSqlDriver::Unicode) && !traits.miscountsWideTexts;
    const bool stampsAsText = traits.writesStampsWithFraction;
    const DriverLocaleScope driverLocale;
    // Kept local until the statement has run: after a failure odbc_ stays null, so Next gives
    // false and RecordsAffected -1.
    auto odbc = std::make_unique<Odbc>();
    odbc->wide = wide;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &odbc->statement))) {
        // With no statement handle allocated, the diagnostics are on the connection.
        lastError_ = odbcDiagnostics(SQL_HANDLE_DBC, connection);
        return false;
    }
    if (!prepareOdbcStatement(connection, odbc->statement, sql, &lastError_)) {
        return false;
    }
    odbc->parameters.resize(static_cast<std::size_t>(values.size()));
    for (std::size_t i = 0; i < odbc->parameters.size(); ++i) {
        OdbcParameter& p = odbc->parameters[i];
        // QList::value gives adEmpty past the end: with three values and one type, the second and
        // third go by their own type.
        prepareParameter(p, values[static_cast<int>(i)], types.value(static_cast<int>(i), adEmpty),
                         wide, stampsAsText);
        if (!SQL_SUCCEEDED(SQLBindParameter(odbc->statement, static_cast<SQLUSMALLINT>(i + 1),
                                            SQL_PARAM_INPUT, p.cType, p.sqlType, p.columnSize,
                                            p.digits, p.data, p.bufferLength, &p.indicator))) {
            lastError_ = odbcDiagnostics(SQL_HANDLE_STMT, odbc->statement);
            return false;
        }
    }
    const SQLRETURN result = SQLExecute(odbc->statement);
    // SQL_NO_DATA is no failure: an update or delete that matches no row returns it.
    // SQL_SUCCESS_WITH_INFO passes SQL_SUCCEEDED, so a refusal reported as a warning needs its own
    // test.
    if ((!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) ||
        (result == SQL_SUCCESS_WITH_INFO &&
         refusedWithWarningState(connection, SQL_HANDLE_STMT, odbc->statement))) {
        lastError_ = odbcDiagnostics(SQL_HANDLE_STMT, odbc->statement);
        return false;
    }
    SQLSMALLINT columns = 0;
    // An insert has 0 result columns; Next then stops before SQLFetch, which is an error without
    // an open cursor.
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
    // The end of the rows and a failed fetch both return false, but only the failure writes
    // lastError_.
    if (!SQL_SUCCEEDED(result)) {
        lastError_ = odbcDiagnostics(SQL_HANDLE_STMT, odbc_->statement);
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
    // A driver without wide characters gives UTF-8, as Qt reads it.
    QVariant value;
    // A failed read returns the same empty QVariant as a Null.
    if (!readOdbcText(odbc_->statement, column, odbc_->wide, value, &lastError_)) {
        return {};
    }
    return value;
}

}  // namespace platform::ado
