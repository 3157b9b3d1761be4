#pragma once

#include <QString>
#include <QStringList>

#include "platform/ado/connection_string.h"

// How a stored connection string is opened here: the provider it names decides between
// an SQLite file (the Jet provider) and an ODBC connection string for unixODBC.
namespace platform::ado {

enum class ProviderFamily {
    Jet,          // Microsoft.Jet.OLEDB.*: the configuration databases, SQLite files here
    SqlServer,    // SQLOLEDB, SQLNCLI*: through the FreeTDS ODBC driver
    Oracle,       // MSDAORA, OraOLEDB.Oracle: through an ODBC driver named "Oracle"
    Odbc,         // MSDASQL, or no provider at all (ODBC is the default provider)
    Unsupported,  // any other provider
};

ProviderFamily providerFamily(const ConnectionString& connectionString);

struct OpenTarget {
    enum class Backend { SqliteFile, Odbc };
    Backend backend = Backend::SqliteFile;
    QString sqliteFile;            // SqliteFile: the database file, "/" separators
    QString odbcConnectionString;  // Odbc: what SQLDriverConnect gets
};

struct MappingResult {
    bool ok = false;
    OpenTarget target;
    QString error;  // why the string cannot be opened here, when !ok
};

// Maps an ADO connection string. `user` and `password`, when not empty, take the place
// of the ones written in the string (as the open call's arguments do). `installedDrivers`
// are the ODBC driver names unixODBC lists (installedOdbcDrivers()).
MappingResult mapConnectionString(const QString& adoConnectionString, const QString& user,
                                  const QString& password, const QStringList& installedDrivers);

// The driver names of unixODBC's driver list (odbcinst.ini).
QStringList installedOdbcDrivers();

// The FreeTDS protocol version asked for: 7.3 speaks to SQL Server 2008 and later with
// their date and time types, and later servers accept it.
inline constexpr const char* kTdsVersion = "7.3";

}  // namespace platform::ado
