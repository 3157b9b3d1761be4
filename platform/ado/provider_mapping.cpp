/*
 * Turns an ADO connection string into something that can be opened: an SQLite file path or an ODBC
 * connection string. mapConnectionString parses the string, providerFamily sorts it by its
 * Provider value, and one mapping function per supported family builds the target. Every refusal
 * comes back through failure() as a message rather than an exception, and the ODBC families end in
 * odbcTarget(). Nothing is opened and no state is kept: the installed drivers come in as an
 * argument.
 */
#include "platform/ado/provider_mapping.h"

namespace platform::ado {

namespace {

// The point in the prefix matters: "SQLOLEDB.1" matches, while a longer name that merely begins
// with the same letters does not.
bool isProvider(const QString& provider, const QString& name) {
    // "SQLOLEDB", "SQLOLEDB.1": the name, optionally followed by a version
    return provider.compare(name, Qt::CaseInsensitive) == 0 ||
           provider.startsWith(name + u'.', Qt::CaseInsensitive);
}

// The first of `keys` that the string holds, in the order given.
QString firstOf(const ConnectionString& cs, std::initializer_list<const char*> keys) {
    // Presence decides, not content: a key the string holds ends the search even when its value is
    // empty.
    for (const char* key : keys) {
        if (cs.contains(QString::fromLatin1(key))) {
            return cs.value(QString::fromLatin1(key));
        }
    }
    return {};
}

// `ok` stays false by default, and `target` keeps its defaults too, so a caller has to look at
// `ok` before using it.
MappingResult failure(const QString& error) {
    MappingResult result;
    result.error = error;
    return result;
}

MappingResult odbcTarget(const ConnectionString& odbc) {
    MappingResult result;
    result.ok = true;
    result.target.backend = OpenTarget::Backend::Odbc;
    result.target.odbcConnectionString = odbc.toOdbcString();
    return result;
}

// Gives back the list's own spelling, so "freetds" in the list is what goes into the Driver key.
// The whole name must match; empty when none does.
QString listedDriver(const QStringList& installedDrivers, const QString& name) {
    for (const QString& driver : installedDrivers) {
        if (driver.compare(name, Qt::CaseInsensitive) == 0) {
            return driver;
        }
    }
    return {};
}

// One non-empty half writes both keys: a user without a password gives an empty PWD. With both
// empty neither key is written.
void putCredentials(ConnectionString& odbc, const QString& user, const QString& password) {
    if (!user.isEmpty() || !password.isEmpty()) {
        odbc.set("UID", user);
        odbc.set("PWD", password);
    }
}

MappingResult mapJet(const ConnectionString& cs) {
    QString file = cs.value("Data Source").trimmed();
    if (file.isEmpty()) {
        return failure(
            QStringLiteral("The connection string names no database file (Data Source)."));
    }
    // A backslash is an ordinary file-name character outside Windows, so "data\conf.mdb" would
    // name one file instead of a file in a folder.
    file.replace(u'\\', u'/');
    MappingResult result;
    result.ok = true;
    result.target.backend = OpenTarget::Backend::SqliteFile;
    result.target.sqliteFile = file;
    return result;
}

MappingResult mapSqlServer(const ConnectionString& cs, const QString& user, const QString& password,
                           const QStringList& installedDrivers) {
    const QString driver = listedDriver(installedDrivers, "FreeTDS");
    if (driver.isEmpty()) {
        return failure(QStringLiteral(
            "SQL Server needs the FreeTDS ODBC driver, and unixODBC lists no driver named "
            "\"FreeTDS\"."));
    }
    QString server =
        firstOf(cs, {"Data Source", "Server", "Address", "Addr", "Network Address"}).trimmed();
    if (server.isEmpty()) {
        return failure(QStringLiteral("The connection string names no server (Data Source)."));
    }
    if (server.startsWith(u"tcp:", Qt::CaseInsensitive)) {
        server = server.mid(4);
    }
    QString port;
    // The port is cut off before the host is compared, or "(local),1433" would not be recognised.
    // "tcp:(local)\SQL1,1433" becomes port "1433" and server "(local)\SQL1", then
    // "localhost\SQL1".
    if (const qsizetype comma = server.indexOf(u','); comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    // "(local)" and "." name this machine; FreeTDS knows it by its loop-back name
    const qsizetype slash = server.indexOf(u'\\');
    // Only the part before the backslash is compared, and the instance name is put back behind the
    // new host: ".\SQL1" gives "localhost\SQL1".
    const QString host = slash >= 0 ? server.left(slash) : server;
    if (host == u"." || host.compare(u"(local)", Qt::CaseInsensitive) == 0) {
        server = QStringLiteral("localhost") + (slash >= 0 ? server.mid(slash) : QString());
    }

    ConnectionString odbc;
    odbc.set("Driver", driver);
    odbc.set("Server", server);
    if (!port.isEmpty()) {
        odbc.set("Port", port);
    }
    const QString database = firstOf(cs, {"Initial Catalog", "Database"}).trimmed();
    if (!database.isEmpty()) {
        odbc.set("Database", database);
    }
    // User and password fall back separately: a user passed as an argument can go with the
    // password written in the string.
    putCredentials(odbc, user.isEmpty() ? firstOf(cs, {"User ID", "UID", "User"}) : user,
                   password.isEmpty() ? firstOf(cs, {"Password", "PWD"}) : password);
    odbc.set("TDS_Version", QString::fromLatin1(kTdsVersion));
    // FreeTDS converts narrow text to this character set, whatever the server stores; code that
    // reads such text as UTF-8 depends on it.
    odbc.set("ClientCharset", "UTF-8");
    return odbcTarget(odbc);
}

MappingResult mapOracle(const ConnectionString& cs, const QString& user, const QString& password,
                        const QStringList& installedDrivers) {
    const QString driver = listedDriver(installedDrivers, "Oracle");
    if (driver.isEmpty()) {
        return failure(
            QStringLiteral("The provider %1 needs an ODBC driver named \"Oracle\", and unixODBC "
                           "lists none. Install Oracle's ODBC driver under that name.")
                .arg(cs.value("Provider").trimmed()));
    }
    ConnectionString odbc;
    odbc.set("Driver", driver);
    const QString service = cs.value("Data Source").trimmed();
    // Unlike a missing server for SQL Server, a missing service is no failure here: DBQ is left
    // out.
    if (!service.isEmpty()) {
        odbc.set("DBQ", service);
    }
    putCredentials(odbc, user.isEmpty() ? firstOf(cs, {"User ID", "UID"}) : user,
                   password.isEmpty() ? firstOf(cs, {"Password", "PWD"}) : password);
    return odbcTarget(odbc);
}

// The ODBC provider passes the string on; only its own OLE DB words are put into ODBC's
// ("Data Source" is the data-source name), and "Extended Properties", which holds an ODBC
// string, is merged in.
MappingResult mapOdbc(const ConnectionString& cs, const QString& user, const QString& password) {
    // Parsed first, so its entries win over the outer ones: with "DSN=a" in here, an outer "Data
    // Source=b" is dropped by the contains() test below.
    ConnectionString odbc = ConnectionString::parse(cs.value("Extended Properties"));
    static const std::pair<const char*, const char*> renames[] = {
        {"Data Source", "DSN"},
        {"User ID", "UID"},
        {"Password", "PWD"},
        {"Initial Catalog", "DATABASE"},
    };
    for (const ConnectionProperty& p : cs.properties()) {
        QString key = p.key;
        if (key.compare(u"Provider", Qt::CaseInsensitive) == 0 ||
            key.compare(u"Extended Properties", Qt::CaseInsensitive) == 0 ||
            key.compare(u"Persist Security Info", Qt::CaseInsensitive) == 0) {
            continue;
        }
        for (const auto& [oledb, odbcKey] : renames) {
            if (key.compare(QString::fromLatin1(oledb), Qt::CaseInsensitive) == 0) {
                key = QString::fromLatin1(odbcKey);
            }
        }
        // Tested after the renaming, so "Data Source" and "DSN" count as the same key and the
        // first one met stays.
        if (!odbc.contains(key)) {
            odbc.set(key, p.value);
        }
    }
    // Set after the merge, to outrank both sources. Each is set alone, so a user without a
    // password adds no empty PWD, as putCredentials would.
    if (!user.isEmpty()) {
        odbc.set("UID", user);
    }
    if (!password.isEmpty()) {
        odbc.set("PWD", password);
    }
    // Checked only now, because the name may have come from either the outer string or the
    // extended properties.
    if (!odbc.contains("DSN") && !odbc.contains("Driver") && !odbc.contains("FILEDSN")) {
        return failure(QStringLiteral(
            "The ODBC connection string names neither a data source (DSN) nor a driver."));
    }
    return odbcTarget(odbc);
}

}  // namespace

ProviderFamily providerFamily(const ConnectionString& cs) {
    const QString provider = cs.value("Provider").trimmed();
    if (provider.isEmpty() || isProvider(provider, "MSDASQL")) {
        return ProviderFamily::Odbc;
    }
    if (provider.startsWith(u"Microsoft.Jet.OLEDB.", Qt::CaseInsensitive)) {
        return ProviderFamily::Jet;
    }
    // SQLNCLI carries its version without a point ("SQLNCLI11"), which isProvider would not match,
    // hence the plain prefix.
    if (isProvider(provider, "SQLOLEDB") || provider.startsWith(u"SQLNCLI", Qt::CaseInsensitive)) {
        return ProviderFamily::SqlServer;
    }
    if (isProvider(provider, "MSDAORA") || isProvider(provider, "OraOLEDB.Oracle")) {
        return ProviderFamily::Oracle;
    }
    return ProviderFamily::Unsupported;
}

MappingResult mapConnectionString(const QString& adoConnectionString, const QString& user,
                                  const QString& password, const QStringList& installedDrivers) {
    const ConnectionString cs = ConnectionString::parse(adoConnectionString);
    switch (providerFamily(cs)) {
        case ProviderFamily::Jet:
            // The login and the driver list are not passed on: an SQLite target has no place for
            // them.
            return mapJet(cs);
        case ProviderFamily::SqlServer:
            return mapSqlServer(cs, user, password, installedDrivers);
        case ProviderFamily::Oracle:
            return mapOracle(cs, user, password, installedDrivers);
        case ProviderFamily::Odbc:
            return mapOdbc(cs, user, password);
        case ProviderFamily::Unsupported:
            break;
    }
    return failure(
        QStringLiteral("The provider %1 is not supported.").arg(cs.value("Provider").trimmed()));
}

}  // namespace platform::ado
