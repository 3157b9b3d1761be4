#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QString>

#include "tests/support/scratch.h"

// The ODBC data sources of the tests: odbcinst.ini with the SQLite, PostgreSQL and FreeTDS
// drivers and the system's odbc.ini in the folder $ODBCSYSINI names, the user's odbc.ini
// where $ODBCINI points (both set by the test's CMakeLists to places in the scratch folder).
// Written once per test binary; unixODBC reads the files at every look-up.
inline void writeOdbcFixture() {
    static bool written = false;
    if (written) {
        return;
    }
    const QString system = qEnvironmentVariable("ODBCSYSINI");
    const QString user = qEnvironmentVariable("ODBCINI");
    ASSERT_FALSE(system.isEmpty());
    ASSERT_FALSE(user.isEmpty());
    QDir().mkpath(system);
    QDir().mkpath(QFileInfo(user).absolutePath());
    const QString drivers = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/");
    const QString magazzino = scratchPath(QStringLiteral("magazzino.db"));
    const auto write = [](const QString& path, const QString& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    write(
        system + QStringLiteral("/odbcinst.ini"),
        QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1libsqlite3odbc.so\n\n"
                       "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver\n"
                       "Driver=%1psqlodbcw.so\n\n"
                       "[FreeTDS]\nDescription=TDS driver (Sybase/MS SQL)\n"
                       "Driver=%1libtdsodbc.so\n")
            .arg(drivers));
    write(system + QStringLiteral("/odbc.ini"),
          QStringLiteral("[ODBC Data Sources]\nMagazzino = SQLite3\n\n"
                         "[Magazzino]\nDriver = SQLite3\nDatabase = %1\n\n"
                         "[Vendite]\nDriver=FreeTDS\nServer=sqlhost\nPort=1433\n"
                         "Database=vendite\nUID=sa\n\n"
                         "[Listini]\nDriver=PostgreSQL Unicode\nServername=localhost\n"
                         "Database=listini\n\n"
                         "; a complete data source behind the user's incomplete one\n"
                         "[Sales]\nDriver=FreeTDS\nServer=machinehost\nDatabase=sales\n\n"
                         "[Contab]\nDriver=FreeTDS\nServer=contabhost\nDatabase=contab\n"
                         "UID=ragioniere\n\n"
                         "[Ordini]\nDriver=Oracle 19 ODBC driver\nServerName=ORCL\n")
              .arg(magazzino));
    write(user, QStringLiteral("# the user's own data sources\n"
                               "[Sales]\nDriver=FreeTDS\nServer=userhost\n\n"
                               "[Personale]\nDriver=%1libsqlite3odbc.so\nDatabase=%2\n\n"
                               "[Contab]\nDriver=PostgreSQL Unicode\nDatabase=contab\n")
                    .arg(drivers, magazzino));
    written = true;
}
