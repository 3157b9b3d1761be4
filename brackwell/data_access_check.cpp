#include "brackwell/data_access_check.h"

#include <QSqlDatabase>
#include <cstdio>

#include "platform/ado/provider_mapping.h"

namespace brackwell {
namespace {

const QStringList kNeededQtSqlDrivers = {QStringLiteral("QSQLITE"), QStringLiteral("QODBC")};
const QStringList kNeededOdbcDrivers = {QStringLiteral("FreeTDS")};

void ShowFailure(const BrackwellSession& session, unsigned setResult) {
    if (setResult == 0) {
        return;
    }
    if (session.showMessage != nullptr) {
        session.showMessage(session.context, "FAILURE");
    } else {
        std::fputs("FAILURE\n", stderr);
    }
}

}  // namespace

DataAccessComponents installedDataAccessComponents() {
    DataAccessComponents installed;
    for (const QString& driver : kNeededQtSqlDrivers) {
        if (QSqlDatabase::isDriverAvailable(driver)) {
            installed.qtSqlDrivers << driver;
        }
    }
    installed.odbcDrivers = platform::ado::installedOdbcDrivers();
    return installed;
}

QStringList missingDataAccessComponents(const DataAccessComponents& installed) {
    QStringList missing;
    for (const QString& driver : kNeededQtSqlDrivers) {
        if (!installed.qtSqlDrivers.contains(driver)) {
            missing << QStringLiteral("Qt SQL driver ") + driver;
        }
    }
    for (const QString& driver : kNeededOdbcDrivers) {
        if (!installed.odbcDrivers.contains(driver, Qt::CaseInsensitive)) {
            missing << QStringLiteral("ODBC driver ") + driver;
        }
    }
    return missing;
}

bool IsMdacPresent() {
    return missingDataAccessComponents(installedDataAccessComponents()).isEmpty();
}

unsigned checkForMdac(const BrackwellSession& session, bool componentsPresent) {
    if (componentsPresent) {
        // Nothing is told when this write fails: the package then simply offers the install.
        session.setProperty(session.context, kPresentProperty, "1");
        return 0;
    }
    // Set already by the package or on the command line: that choice stands.
    if (session.evaluateCondition(session.context, kInstallCommandProperty) ==
        BRACKWELL_CONDITION_TRUE) {
        return 0;
    }
    ShowFailure(session,
                session.setProperty(session.context, kInstallCommandProperty, kInstallCommand));
    return 0;
}

}  // namespace brackwell

extern "C" unsigned CheckForMDAC(BrackwellSession* session) {
    if (session == nullptr || session->setProperty == nullptr ||
        session->evaluateCondition == nullptr) {
        return 0;
    }
    try {
        return brackwell::checkForMdac(*session, brackwell::IsMdacPresent());
    } catch (...) {
        // An action never throws into the installer.
        return 0;
    }
}
