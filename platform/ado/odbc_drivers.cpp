/*
 * Lists the names of the ODBC drivers known to the driver manager, through an environment handle
 * of its own that is freed on return; without one the list is empty.
 */
#include <sql.h>
#include <sqlext.h>

#include <memory>

#include "platform/ado/provider_mapping.h"

namespace platform::ado {

namespace {

struct EnvironmentFree {
    void operator()(void* env) const { SQLFreeHandle(SQL_HANDLE_ENV, env); }
};
using Environment = std::unique_ptr<void, EnvironmentFree>;

}  // namespace

QStringList installedOdbcDrivers() {
    SQLHENV raw = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &raw))) {
        return {};
    }
    const Environment env(raw);
    // The version must be declared before SQLDrivers, which is otherwise refused as a call out of
    // sequence.
    SQLSetEnvAttr(raw, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);

    QStringList drivers;
    SQLCHAR name[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // Ends when no driver is left or a call fails; names read so far are kept.
    while (SQL_SUCCEEDED(SQLDrivers(raw, direction, name, sizeof name, &nameLength, attributes,
                                    sizeof attributes, &attributesLength))) {
        drivers << QString::fromUtf8(reinterpret_cast<const char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    return drivers;
}

}  // namespace platform::ado
