#pragma once

#include <QFile>
#include <QString>
#include <ostream>

#include "platform/ado/connection.h"
#include "tests/support/scratch.h"

// The ODBC drivers installed here, each with a server to reach: the reference site's
// MariaDB, the PostgreSQL server of the test run (tests/odbc/postgres_serve), SQLite files.

// How one driver's source database is made and reached.
struct OdbcSource {
    const char* name;  // the test's name
    const char* driver;
    enum class Server { MariaDb, Postgres, SqliteFile } server;
    const char* quote;  // identifier quote of its SQL
    // Column types of the source table: key, text, price, money, double, date, integer.
    const char* types[7];
    // The SQL text of a column as its database spells the value (the reading we check
    // against, with no number conversion in the client): %1 is the column.
    const char* asText;
    // A decimal type with more digits than a double holds; none where the database keeps
    // decimals as doubles.
    const char* wideDecimal;
};

// PostgreSQL's two drivers reach the same server with the same table.
constexpr OdbcSource postgresSource(const char* name, const char* driver) {
    return {name,
            driver,
            OdbcSource::Server::Postgres,
            "\"",
            {"varchar(10) NOT NULL PRIMARY KEY", "varchar(50)", "numeric(10,2)", "numeric(19,4)",
             "double precision", "timestamp", "integer"},
            "CAST(%1 AS TEXT)",
            "numeric(30,4)"};
}

inline const OdbcSource kSources[] = {
    {"MariaDb",
     "MariaDB Unicode",
     OdbcSource::Server::MariaDb,
     "`",
     {"varchar(10) NOT NULL PRIMARY KEY", "varchar(50)", "decimal(10,2)", "decimal(19,4)", "double",
      "datetime", "int"},
     "CAST(%1 AS CHAR)",
     "decimal(30,4)"},
    postgresSource("PostgresAnsi", "PostgreSQL ANSI"),
    postgresSource("PostgresUnicode", "PostgreSQL Unicode"),
    {"Sqlite",
     "SQLite3",
     OdbcSource::Server::SqliteFile,
     "\"",
     {"varchar(10) NOT NULL PRIMARY KEY", "varchar(50)", "decimal(10,2)", "decimal(19,4)", "double",
      "timestamp", "integer"},
     "CAST(%1 AS TEXT)",
     nullptr},
};

// The source of kSources named `name`.
inline const OdbcSource& namedOdbcSource(const char* name) {
    for (const OdbcSource& source : kSources) {
        if (qstrcmp(source.name, name) == 0) {
            return source;
        }
    }
    return kSources[0];
}

// Failure messages name the driver.
inline void PrintTo(const OdbcSource& source, std::ostream* os) {
    *os << source.driver;
}

inline QString runFile(const QString& folder, const QString& name) {
    QFile file(folder + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Suffix that keeps the databases of the two locale runs apart.
inline QString runTag() {
    const QString tag = qEnvironmentVariable("CORVANE_ODBC_TAG");
    return tag.isEmpty() ? QStringLiteral("it") : tag;
}

// A new, empty database of the driver's server, named after `purpose`, the run and the
// driver; its ODBC connection string, or empty with `error`.
inline QString createSourceDatabase(const OdbcSource& odbc, const QString& purpose,
                                    QString* error) {
    const QString database = QStringLiteral("corvane_%1_%2_%3")
                                 .arg(purpose, runTag(), QString::fromLatin1(odbc.name).toLower());
    const QString driver = QStringLiteral("Driver={%1};").arg(QLatin1String(odbc.driver));
    QString server;
    QString create = QStringLiteral("CREATE DATABASE ") + database;
    switch (odbc.server) {
        case OdbcSource::Server::MariaDb: {
            const QString site = qEnvironmentVariable("CORVANE_SITE_DIR");
            server = driver + QStringLiteral("Socket=") + runFile(site, "socket") +
                     QStringLiteral(";User=") + runFile(site, "admin-user") +
                     QStringLiteral(";Database=");
            create += QStringLiteral(" CHARACTER SET utf8mb4");
            break;
        }
        case OdbcSource::Server::Postgres: {
            const QString folder = qEnvironmentVariable("CORVANE_POSTGRES_DIR");
            const QString port = runFile(folder, "port");
            if (port.isEmpty()) {
                *error = QStringLiteral("the PostgreSQL fixture did not run: ") + folder;
                return {};
            }
            server = driver + QStringLiteral("Server=127.0.0.1;Port=") + port +
                     QStringLiteral(";Uid=") + runFile(folder, "user") +
                     QStringLiteral(";Database=");
            create += QStringLiteral(" ENCODING 'UTF8'");
            break;
        }
        case OdbcSource::Server::SqliteFile: {
            const QString path = scratchPath(database + QStringLiteral(".db"));
            QFile::remove(path);
            return driver + QStringLiteral("Database=") + path;
        }
    }
    platform::ado::Connection admin;
    const QString adminDatabase =
        odbc.server == OdbcSource::Server::Postgres ? QStringLiteral("postgres") : QString();
    if (!admin.Open(server + adminDatabase) ||
        !admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database) ||
        !admin.Execute(create)) {
        *error = admin.LastError();
        return {};
    }
    return server + database;
}
