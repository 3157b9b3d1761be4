#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QSqlDatabase>
#include <QString>

// Reading an ODBC driver's catalogue functions directly, where Qt's driver asks too little
// (keys, indexes, the tables of one database only).
namespace platform::ado {

// The ODBC connection handle under a QODBC database; SQL_NULL_HDBC for any other.
SQLHDBC odbcConnectionHandle(const QSqlDatabase& db);

// The database the connection works in (SQL_ATTR_CURRENT_CATALOG); "" when the driver has
// no catalogues.
QString odbcCurrentCatalog(const QSqlDatabase& db);

// One catalogue call's statement handle, freed however the reading ends.
class CatalogStatement {
  public:
    CatalogStatement(SQLHDBC connection, bool wide) : wide_(wide) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement_))) {
            statement_ = SQL_NULL_HSTMT;
        }
    }
    ~CatalogStatement() {
        if (statement_ != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement_);
        }
    }
    CatalogStatement(const CatalogStatement&) = delete;
    CatalogStatement& operator=(const CatalogStatement&) = delete;

    SQLHSTMT handle() const { return statement_; }

    // A text column of the current row; "" for null.
    QString text(SQLUSMALLINT column) const {
        SQLLEN indicator = 0;
        if (wide_) {
            SQLWCHAR buffer[512] = {};
            if (!SQL_SUCCEEDED(SQLGetData(statement_, column, SQL_C_WCHAR, buffer, sizeof(buffer),
                                          &indicator)) ||
                indicator == SQL_NULL_DATA) {
                return {};
            }
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
        }
        // A driver without wide characters gives UTF-8, as Qt reads it.
        char buffer[1024] = {};
        if (!SQL_SUCCEEDED(
                SQLGetData(statement_, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator)) ||
            indicator == SQL_NULL_DATA) {
            return {};
        }
        return QString::fromUtf8(buffer);
    }
    int number(SQLUSMALLINT column) const {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(
                SQLGetData(statement_, column, SQL_C_SLONG, &value, sizeof(value), &indicator)) ||
            indicator == SQL_NULL_DATA) {
            return 0;
        }
        return value;
    }

  private:
    bool wide_ = true;
    SQLHSTMT statement_ = SQL_NULL_HSTMT;
};

}  // namespace platform::ado
