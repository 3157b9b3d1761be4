#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "tests/support/site_run.h"

// Opens, as the connection `connection`, the MariaDB database `schema` of the reference site
// that the CTest fixture runs, through its socket and as its administrator, so a test reads
// and changes the web side directly. The driver's reason when it cannot be opened.
inline QString openSiteDatabase(const QString& connection, const QString& schema) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + siteRunFile(QStringLiteral("socket")));
    db.setUserName(siteRunFile(QStringLiteral("admin-user")));
    db.setDatabaseName(schema);
    return db.open() ? QString() : db.lastError().text();
}
