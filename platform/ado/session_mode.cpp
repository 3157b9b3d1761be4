/*
 * Puts a MariaDB or MySQL session into strict mode, checks later that the same session still has
 * it, and tells from a connection string whether such a driver is behind it. Setting the mode
 * yields the server's session number, which the caller keeps and passes to the later check.
 * Strings found to reach these servers are remembered for the life of the process, under one mutex
 * that also covers the reads of the ODBC configuration.
 */
#include "platform/ado/session_mode.h"

#include <odbcinst.h>

#include <QMutex>
#include <QSet>
#include <QVariant>

#include "platform/ado/connection_string.h"
#include "platform/ado/odbc_catalog.h"
#include "platform/ado/odbc_text.h"

namespace platform::ado {

namespace {

struct SessionFacts {
    qint64 id = 0;
    QString mode;
};

// Fetches the number and the mode in one query, so both describe the same session. `facts` is
// filled only once both have been read.
bool readSession(SQLHDBC connection, SessionFacts* facts, QString* error) {
    const CatalogStatement statement(connection, false);
    // With no statement handle there is nothing to ask but the connection, so the diagnostics come
    // from there.
    if (statement.handle() == SQL_NULL_HSTMT) {
        *error = odbcDiagnostics(SQL_HANDLE_DBC, connection);
        return false;
    }
    SQLCHAR sql[] = "SELECT CONNECTION_ID(), @@SESSION.sql_mode";
    SQLBIGINT id = 0;
    SQLLEN length = 0;
    QVariant mode;
    if (!SQL_SUCCEEDED(SQLExecDirect(statement.handle(), sql, SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLFetch(statement.handle())) ||
        !SQL_SUCCEEDED(SQLGetData(statement.handle(), 1, SQL_C_SBIGINT, &id, sizeof id, &length))) {
        *error = odbcDiagnostics(SQL_HANDLE_STMT, statement.handle());
        return false;
    }
    if (!readOdbcText(statement.handle(), 1, false, mode, error)) {
        return false;
    }
    facts->id = id;
    facts->mode = mode.toString();
    return true;
}

QByteArray profileValue(const QByteArray& section, const char* key, const char* file) {
    char value[1024] = {};
    const int length = SQLGetPrivateProfileString(section.constData(), key, "", value,
                                                  static_cast<int>(sizeof value), file);
    return length > 0 ? QByteArray(value, length) : QByteArray();
}

// What a driver name of the string or of odbc.ini stands for: its library, from
// odbcinst.ini, or the name itself where it is a library's path already.
QByteArray driverLibrary(const QByteArray& driver) {
    // A bare name such as MariaDB is looked up as a section of odbcinst.ini; a value with a slash
    // is returned unchanged.
    if (driver.isEmpty() || driver.contains('/')) {
        return driver;
    }
    return profileValue(driver, "Driver", "ODBCINST.INI");
}

// QMutex is not recursive: a function holding this lock must not call another that takes it.
QMutex& stringsLock() {
    static QMutex lock;
    return lock;
}

QSet<QString>& stringsReachingMariaDb() {
    static QSet<QString> strings;
    return strings;
}

}  // namespace

QByteArray configuredDriverLibrary(const QString& odbcConnectionString) {
    const ConnectionString cs = ConnectionString::parse(odbcConnectionString);
    QString driver = cs.value(QStringLiteral("DRIVER"));
    // DRIVER= takes precedence; the data source is consulted only when it is empty.
    if (driver.isEmpty() && !cs.value(QStringLiteral("DSN")).isEmpty()) {
        const QMutexLocker locked(&stringsLock());
        return driverLibrary(
            profileValue(cs.value(QStringLiteral("DSN")).toUtf8(), "Driver", "ODBC.INI"));
    }
    // Braces are quoting in the connection string, not part of the section name: {MariaDB} is
    // looked up as MariaDB.
    driver.remove(u'{').remove(u'}');
    const QMutexLocker locked(&stringsLock());
    return driverLibrary(driver.trimmed().toUtf8());
}

bool refuseWhatColumnsCannotHold(SQLHDBC connection, qint64* session, QString* error) {
    SessionFacts facts;
    // NULLIF turns an empty mode into NULL, which CONCAT_WS skips: '' becomes STRICT_ALL_TABLES
    // without a leading comma, and ANSI_QUOTES becomes ANSI_QUOTES,STRICT_ALL_TABLES. The session
    // is read after the SET, and `session` stays untouched on failure.
    if (!executeZeroEnded(connection,
                          QStringLiteral("SET SESSION sql_mode = CONCAT_WS(',', "
                                         "NULLIF(@@SESSION.sql_mode, ''), 'STRICT_ALL_TABLES')"),
                          nullptr, error) ||
        !readSession(connection, &facts, error)) {
        return false;
    }
    *session = facts.id;
    return true;
}

SessionState sessionStillRefuses(SQLHDBC connection, qint64 session, QString* error) {
    SessionFacts facts;
    if (!readSession(connection, &facts, error)) {
        return SessionState::Failed;
    }
    // Compares whole flags, so STRICT_TRANS_TABLES alone does not count.
    const bool strict =
        facts.mode.split(u',').contains(QLatin1String("STRICT_ALL_TABLES"), Qt::CaseInsensitive);
    // Both must hold: if the mode was set on session 41 and the server now answers 42, the result
    // is Lax even when 42 is strict.
    return facts.id == session && strict ? SessionState::Refusing : SessionState::Lax;
}

QString withoutSilentReconnection(const QString& odbcConnectionString) {
    ConnectionString cs = ConnectionString::parse(odbcConnectionString);
    cs.remove("AUTO_RECONNECT");
    cs.set("AUTO_RECONNECT", "0");
    return cs.toOdbcString();
}

bool knownToReachMariaDbOrMySql(const QString& odbcConnectionString) {
    // This call takes and releases the lock itself, so it has to come before the lock below.
    if (isMariaDbOrMySqlDriver(configuredDriverLibrary(odbcConnectionString))) {
        return true;
    }
    const QMutexLocker locked(&stringsLock());
    return stringsReachingMariaDb().contains(odbcConnectionString);
}

void noteReachesMariaDbOrMySql(const QString& odbcConnectionString) {
    const QMutexLocker locked(&stringsLock());
    // The key is the exact string: the same settings spelled or ordered otherwise are not
    // recognised. Noting a string twice changes nothing.
    stringsReachingMariaDb().insert(odbcConnectionString);
}

}  // namespace platform::ado
