#pragma once

#include <QStringList>

#include "brackwell/installer_session.h"

namespace brackwell {

// Property names and value the installation package acts on.
inline constexpr const char* kPresentProperty = "MDACISPRESENT";
inline constexpr const char* kInstallCommandProperty = "MDACINSTALLCMD";
inline constexpr const char* kInstallCommand = "/q /c:\"setup /qn1\"";

// The data-access components Corvane rests on, as this machine has them.
struct DataAccessComponents {
    QStringList qtSqlDrivers;  // Qt SQL driver plug-ins that load
    QStringList odbcDrivers;   // drivers the unixODBC driver manager lists
};

// What this machine has: the Qt SQL plug-ins and the ODBC drivers unixODBC knows.
DataAccessComponents installedDataAccessComponents();

// The components Corvane needs that `installed` lacks (empty when all are present):
// Qt's SQLite driver for the configuration databases, Qt's ODBC driver for every other
// database, and the FreeTDS ODBC driver through which SQL Server is reached.
QStringList missingDataAccessComponents(const DataAccessComponents& installed);

bool IsMdacPresent();

// The action with the answer of IsMdacPresent given; returns what CheckForMDAC returns.
unsigned checkForMdac(const BrackwellSession& session, bool componentsPresent);

}  // namespace brackwell
