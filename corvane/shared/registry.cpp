#include "corvane/shared/registry.h"

#include <sql.h>
#include <sqlext.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

#include "corvane/shared/config_queries.h"
#include "platform/ado/connection_string.h"
#include "platform/codec/cp1252.h"
#include "platform/settings/settings.h"

namespace {

// ---------------------------------------------------------------------------------------
// Key names
// ---------------------------------------------------------------------------------------

const QString kOdbcIni = QStringLiteral("software\\odbc\\odbc.ini");
const QString kDataSourceList = QStringLiteral("odbc data sources");

// Subkeys compare without regard to case and to stray separators at either end.
QString normalisedSubKey(const QString& subKey) {
    QString key = subKey.trimmed();
    key.replace(u'/', u'\\');
    while (key.startsWith(u'\\')) {
        key.remove(0, 1);
    }
    while (key.endsWith(u'\\')) {
        key.chop(1);
    }
    return key.toLower();
}

std::optional<QString> rootName(quint32 root) {
    switch (root) {
        case HKEY_CURRENT_USER:
            return QStringLiteral("HKEY_CURRENT_USER");
        case HKEY_LOCAL_MACHINE:
            return QStringLiteral("HKEY_LOCAL_MACHINE");
        default:
            return std::nullopt;
    }
}

// Where a key of the ODBC subtree points: the key itself, its list of data sources, or one
// data source's settings.
struct OdbcKey {
    bool user = true;    // the current user's data sources, else the machine's
    bool list = false;   // "ODBC Data Sources"
    QString dataSource;  // the data source's key, when neither the subtree nor the list
};

std::optional<OdbcKey> odbcKey(quint32 root, const QString& subKey) {
    const QString key = normalisedSubKey(subKey);
    if (key != kOdbcIni && !key.startsWith(kOdbcIni + u'\\')) {
        return std::nullopt;
    }
    OdbcKey result;
    result.user = root == HKEY_CURRENT_USER;
    // The original spelling of the data source's name: the normalised key keeps the length.
    QString rest = subKey.trimmed();
    rest.replace(u'/', u'\\');
    while (rest.startsWith(u'\\')) {
        rest.remove(0, 1);
    }
    while (rest.endsWith(u'\\')) {
        rest.chop(1);
    }
    rest = rest.mid(kOdbcIni.size() + 1);
    if (rest.compare(kDataSourceList, Qt::CaseInsensitive) == 0) {
        result.list = true;
    } else {
        result.dataSource = rest;
    }
    return result;
}

// ---------------------------------------------------------------------------------------
// unixODBC: the data-source lists and the odbc.ini files
// ---------------------------------------------------------------------------------------

struct EnvironmentFree {
    void operator()(void* env) const { SQLFreeHandle(SQL_HANDLE_ENV, env); }
};
using OdbcEnvironment = std::unique_ptr<void, EnvironmentFree>;

struct DataSource {
    QString name;
    QString driver;
};

// The data sources of one scope as the driver manager lists them, each with its driver (the
// name of odbcinst.ini or a library path).
QList<DataSource> dataSources(bool user) {
    SQLHENV raw = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &raw))) {
        return {};
    }
    const OdbcEnvironment env(raw);
    SQLSetEnvAttr(raw, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);

    QList<DataSource> result;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 256];
    SQLCHAR driver[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT driverLength = 0;
    SQLUSMALLINT direction = user ? SQL_FETCH_FIRST_USER : SQL_FETCH_FIRST_SYSTEM;
    while (SQL_SUCCEEDED(SQLDataSources(raw, direction, name, sizeof name, &nameLength, driver,
                                        sizeof driver, &driverLength))) {
        result.append({QString::fromUtf8(reinterpret_cast<const char*>(name)),
                       QString::fromUtf8(reinterpret_cast<const char*>(driver))});
        direction = SQL_FETCH_NEXT;
    }
    return result;
}

QString systemIniFolder() {
    const QString folder = qEnvironmentVariable("ODBCSYSINI");
    return folder.isEmpty() ? QStringLiteral("/etc") : folder;
}

QString odbcIniFile(bool user) {
    if (!user) {
        return systemIniFolder() + QStringLiteral("/odbc.ini");
    }
    const QString file = qEnvironmentVariable("ODBCINI");
    return file.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : file;
}

QString odbcinstIniFile() {
    const QString name = qEnvironmentVariable("ODBCINSTINI");
    if (name.startsWith(u'/')) {
        return name;
    }
    return systemIniFolder() + u'/' + (name.isEmpty() ? QStringLiteral("odbcinst.ini") : name);
}

// One value of an ini file as unixODBC reads it: "[section]" headings, "key = value" lines,
// "#" and ";" comments; sections and keys without regard to case.
std::optional<QString> iniValue(const QString& file, const QString& section, const QString& key) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return line.mid(equals + 1).trimmed();
        }
    }
    return std::nullopt;
}

bool iniSectionExists(const QString& file, const QString& section) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (line.mid(1, close < 0 ? -1 : close - 1)
                    .trimmed()
                    .compare(section, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

// A text as the registry hands it back: the characters, the terminating NUL, one blank.
QVariant registryText(const QString& text) {
    return QVariant(text + QChar(0) + u' ');
}

bool queryOdbcValue(const OdbcKey& key, const QString& valueName, QVariant& value,
                    const QVariant& defaultValue) {
    if (key.list) {
        for (const DataSource& source : dataSources(key.user)) {
            if (source.name.compare(valueName, Qt::CaseInsensitive) == 0) {
                value = registryText(source.driver);
                return true;
            }
        }
        value = defaultValue;
        return false;
    }
    const QString file = odbcIniFile(key.user);
    if (key.dataSource.isEmpty() || !iniSectionExists(file, key.dataSource)) {
        value = defaultValue;  // the subtree's own key holds no values
        return false;
    }
    const std::optional<QString> found = iniValue(file, key.dataSource, valueName);
    if (!found) {
        value = defaultValue;
        return false;
    }
    value = registryText(*found);
    return true;
}

// ---------------------------------------------------------------------------------------
// Every other key: the settings store
// ---------------------------------------------------------------------------------------

const QString kStore = QStringLiteral("Registry");
// The entry that makes a key exist, also without values; it holds the key's class.
const QString kKeyEntry = QStringLiteral("(key)");
const QString kTextPrefix = QStringLiteral("sz:");
const QString kNumberPrefix = QStringLiteral("dword:");

QString storeSection(const QString& root, const QString& subKey) {
    return root + u'\\' + normalisedSubKey(subKey);
}

QString storeEntry(const QString& valueName) {
    return QStringLiteral("value:") + valueName.toLower();
}

bool keyExists(const QString& section) {
    return !platform::settingKeys(kStore, section).isEmpty();
}

std::optional<QString> storedValue(const QString& section, const QString& valueName) {
    static const QString kMissing = QStringLiteral("\x01missing");
    const QString stored = platform::getSetting(kStore, section, storeEntry(valueName), kMissing);
    if (stored == kMissing) {
        return std::nullopt;
    }
    return stored;
}

bool isEmptyValue(const QVariant& value) {
    return !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// The 32-bit number a value is written as, when it is one of the integer types.
std::optional<quint32> asNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? 0xFFFFFFFFu : 0u;
        case QMetaType::Short:
        case QMetaType::Int:
            return static_cast<quint32>(value.toInt());
        case QMetaType::UChar:
        case QMetaType::UInt:
            return value.toUInt();
        default:
            return std::nullopt;
    }
}

}  // namespace

bool QueryValue(quint32 lngRootKey, const QString& strSubKey, const QString& strValueName,
                QVariant& vValue, const QVariant& vDefault) {
    const std::optional<QString> root = rootName(lngRootKey);
    if (!root) {
        vValue = vDefault;
        return false;
    }
    if (const std::optional<OdbcKey> odbc = odbcKey(lngRootKey, strSubKey)) {
        return queryOdbcValue(*odbc, strValueName, vValue, vDefault);
    }
    const QString section = storeSection(*root, strSubKey);
    const std::optional<QString> stored =
        keyExists(section) ? storedValue(section, strValueName) : std::nullopt;
    if (!stored) {
        vValue = vDefault;
        return false;
    }
    if (stored->startsWith(kTextPrefix)) {
        vValue = registryText(stored->mid(kTextPrefix.size()));
    } else if (stored->startsWith(kNumberPrefix)) {
        vValue = static_cast<qint32>(stored->mid(kNumberPrefix.size()).toUInt());
    }
    return true;
}

bool CreateNewKey(quint32 lngRootKey, const QString& strSubKey, const QString& strClass) {
    const std::optional<QString> root = rootName(lngRootKey);
    if (!root || odbcKey(lngRootKey, strSubKey) || normalisedSubKey(strSubKey).isEmpty()) {
        return false;
    }
    const QString section = storeSection(*root, strSubKey);
    if (keyExists(section)) {
        return false;
    }
    platform::saveSetting(kStore, section, kKeyEntry, strClass);
    return keyExists(section);
}

bool SetKeyValue(quint32 lngRootKey, const QString& strSubKey, const QString& strValueName,
                 const QVariant& vValue) {
    if (isEmptyValue(vValue)) {
        return false;
    }
    const std::optional<QString> root = rootName(lngRootKey);
    if (!root || odbcKey(lngRootKey, strSubKey)) {
        return false;
    }
    const QString section = storeSection(*root, strSubKey);
    if (!keyExists(section) && !CreateNewKey(lngRootKey, strSubKey, QStringLiteral("Class"))) {
        return false;
    }
    QString stored;
    if (const std::optional<quint32> number = asNumber(vValue)) {
        stored = kNumberPrefix + QString::number(*number);
    } else if (vValue.typeId() == QMetaType::QString) {
        // Text goes through the ANSI code page, as the registry's ANSI calls store it.
        stored = kTextPrefix + platform::fromAnsi(platform::toAnsi(vValue.toString()));
    } else {
        return true;  // nothing written; the open succeeded
    }
    platform::saveSetting(kStore, section, storeEntry(strValueName), stored);
    return storedValue(section, strValueName) == stored;
}

bool DeleteValue(quint32 lngRootKey, const QString& strSubKey, const QString& strValueName) {
    const std::optional<QString> root = rootName(lngRootKey);
    if (!root || odbcKey(lngRootKey, strSubKey)) {
        return false;
    }
    const QString section = storeSection(*root, strSubKey);
    if (!keyExists(section) || !storedValue(section, strValueName)) {
        return false;
    }
    platform::deleteSetting(kStore, section, storeEntry(strValueName));
    return !storedValue(section, strValueName);
}

QString CleanRegistryText(const QVariant& vValue) {
    QString text = vValue.toString();
    // Blanks only: the NUL that ends the stored text is the last character after trimming.
    while (text.endsWith(u' ')) {
        text.chop(1);
    }
    while (text.startsWith(u' ')) {
        text.remove(0, 1);
    }
    text.chop(1);
    return text;
}

namespace {

enum class DriverKind { None, SqlServer, Access, Oracle };

// The library of a driver that odbcinst.ini names, or the text itself when it is a path.
QString driverLibrary(const QString& driver) {
    if (driver.contains(u'/')) {
        return driver;
    }
    return iniValue(odbcinstIniFile(), driver, QStringLiteral("Driver")).value_or(QString());
}

// The first of the known drivers that the driver's description names. On this platform the
// SQL Server driver is FreeTDS's, and the files the Jet provider opens are SQLite 3 files.
DriverKind driverKind(const QString& driver) {
    const QString library = driverLibrary(driver);
    const auto names = [&](const char* word) {
        return driver.contains(QLatin1String(word), Qt::CaseInsensitive) ||
               library.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    if (driver.contains(u"SQL Server", Qt::CaseInsensitive) || names("FreeTDS") ||
        names("tdsodbc")) {
        return DriverKind::SqlServer;
    }
    if (driver.contains(u"Microsoft Access", Qt::CaseInsensitive) || names("SQLite3")) {
        return DriverKind::Access;
    }
    if (driver.contains(u"ORACLE", Qt::CaseInsensitive)) {
        return DriverKind::Oracle;
    }
    return DriverKind::None;
}

// A value of the data source's key, clean; the first of `names` that is present.
QString dataSourceValue(quint32 root, const QString& key,
                        std::initializer_list<const char*> names) {
    for (const char* name : names) {
        QVariant value;
        if (QueryValue(root, key, QString::fromLatin1(name), value, QString())) {
            return CleanRegistryText(value);
        }
    }
    return {};
}

enum class Lookup { NotDecided, Failed, Done };

Lookup lookUpDataSource(quint32 root, const QString& base, const QString& name, QString& strOleDb,
                        QString& strKind) {
    QVariant listed;
    QueryValue(root, base + QStringLiteral("\\ODBC Data Sources"), name, listed, QString());
    const QString driver = CleanRegistryText(listed);
    if (driver.isEmpty()) {
        return Lookup::NotDecided;
    }
    const QString key = base + u'\\' + name;
    switch (driverKind(driver)) {
        case DriverKind::SqlServer: {
            strKind = QStringLiteral("SQL SERVER");
            const QString database = dataSourceValue(root, key, {"Database"});
            // Windows keeps the last login in LastUser; unixODBC's drivers name the user UID.
            const QString user =
                dataSourceValue(root, key, {"LastUser", "UID", "User", "Username"});
            QString server = dataSourceValue(root, key, {"Server", "Servername"});
            if (database.isEmpty() || server.isEmpty()) {
                return Lookup::Failed;
            }
            const QString port = dataSourceValue(root, key, {"Port"});
            if (!port.isEmpty() && !server.contains(u',')) {
                server += u',' + port;
            }
            strOleDb = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=") +
                       user + QStringLiteral(";Initial Catalog=") + database +
                       QStringLiteral(";Data Source=") + server;
            return Lookup::Done;
        }
        case DriverKind::Access: {
            strKind = QStringLiteral("ACCESS");
            // The Access driver names the file DBQ, the SQLite driver Database.
            const QString file = dataSourceValue(root, key, {"DBQ", "Database"});
            if (file.isEmpty()) {
                return Lookup::Failed;
            }
            strOleDb = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
                       QStringLiteral(";Persist Security Info=False");
            return Lookup::Done;
        }
        case DriverKind::Oracle:
            strKind = QStringLiteral("ORACLE");
            return Lookup::Done;
        case DriverKind::None:
            break;
    }
    return Lookup::NotDecided;
}

// The data-source name of an ODBC string: its "Data Source", else its "DSN" (the form the
// data-source editor writes); empty when it names none.
QString dataSourceNameOf(const QString& connection) {
    QString dsn;
    for (const QString& part : connection.split(u';')) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QString key = part.left(equals).trimmed();
        if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0) {
            return part.mid(equals + 1);
        }
        if (key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0 && dsn.isNull()) {
            dsn = part.mid(equals + 1);
        }
    }
    return dsn;
}

}  // namespace

bool GetConnStringFromDSN(QString& strConnection, QString& strOleDb, QString& strKind) {
    CompactEquals(strConnection);
    if (!strConnection.contains(QStringLiteral("=MSDASQL"), Qt::CaseInsensitive)) {
        return false;
    }
    // The ODBC provider may carry a whole ODBC string in "Extended Properties": its data-source
    // name is looked up as any other, and a string that names its driver instead is a source of
    // that driver, as the same string given alone is.
    const platform::ado::ConnectionString extended =
        platform::ado::ConnectionString::parse(platform::ado::ConnectionString::parse(strConnection)
                                                   .value(QStringLiteral("Extended Properties")));
    QString name = extended.value(QStringLiteral("DSN"));
    const bool namesItsDriver =
        name.isEmpty() && !extended.value(QStringLiteral("Driver")).isEmpty();
    if (name.isEmpty() && !namesItsDriver) {
        name = dataSourceNameOf(strConnection);
    }
    if (name.isEmpty() && !namesItsDriver) {
        return false;
    }
    if (!strConnection.endsWith(u';')) {
        strConnection += u';';
    }
    if (namesItsDriver) {
        strKind = QStringLiteral("OTHER");
        return true;
    }

    const std::pair<quint32, QString> scopes[] = {
        {HKEY_CURRENT_USER, QStringLiteral("Software\\ODBC\\ODBC.INI")},
        {HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI")},
    };
    for (const auto& [root, base] : scopes) {
        switch (lookUpDataSource(root, base, name, strOleDb, strKind)) {
            case Lookup::Done:
                return true;
            case Lookup::Failed:
                return false;
            case Lookup::NotDecided:
                break;
        }
    }
    strKind = QStringLiteral("OTHER");
    return true;
}

QStringList OdbcDataSourceNames() {
    QStringList names;
    for (const bool user : {true, false}) {
        for (const DataSource& source : dataSources(user)) {
            if (!names.contains(source.name, Qt::CaseInsensitive)) {
                names.append(source.name);
            }
        }
    }
    return names;
}
