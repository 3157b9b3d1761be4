#include "platform/ado/connection.h"

#include <QSqlQuery>
#include <atomic>

#include "platform/ado/connection_string.h"
#include "platform/ado/driver_locale.h"
#include "platform/ado/odbc_text.h"
#include "platform/ado/session_mode.h"
#include "platform/jet/write_transaction.h"

namespace platform::ado {

namespace {

QString newConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("corvane.ado.%1").arg(++counter);
}

}  // namespace

QString errorText(const QSqlError& error) {
    const QString native = error.databaseText().trimmed();
    return native.isEmpty() ? error.text().trimmed() : native;
}

Connection::~Connection() {
    Close();
}

Connection::Connection(Connection&& other) noexcept
    : jet_(std::move(other.jet_)),
      odbcName_(std::exchange(other.odbcName_, QString())),
      connectionString_(std::move(other.connectionString_)),
      lastError_(std::move(other.lastError_)),
      strictSession_(std::exchange(other.strictSession_, 0)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        Close();
        jet_ = std::move(other.jet_);
        odbcName_ = std::exchange(other.odbcName_, QString());
        connectionString_ = std::move(other.connectionString_);
        lastError_ = std::move(other.lastError_);
        strictSession_ = std::exchange(other.strictSession_, 0);
    }
    return *this;
}

bool Connection::fail(const QString& error) {
    lastError_ = error;
    return false;
}

bool Connection::Open(const QString& connectionString, const QString& user,
                      const QString& password) {
    if (IsOpen()) {
        return fail(QStringLiteral("The connection is already open."));
    }
    Close();  // a connection that failed half-way leaves nothing behind
    lastError_.clear();
    // Only the server providers need unixODBC's driver list; a configuration database
    // opens without reading it.
    const ProviderFamily family = providerFamily(ConnectionString::parse(connectionString));
    const bool needsDrivers =
        family == ProviderFamily::SqlServer || family == ProviderFamily::Oracle;
    const MappingResult mapped = mapConnectionString(
        connectionString, user, password, needsDrivers ? installedOdbcDrivers() : QStringList());
    if (!mapped.ok) {
        return fail(mapped.error);
    }
    connectionString_ = connectionString;
    const bool opened = mapped.target.backend == OpenTarget::Backend::SqliteFile
                            ? openSqliteFile(mapped.target.sqliteFile)
                            : openOdbc(mapped.target.odbcConnectionString);
    if (!opened) {
        const QString error = lastError_;
        Close();
        lastError_ = error;
    }
    return opened;
}

bool Connection::openSqliteFile(const QString& file) {
    // The Jet layer refuses a missing file: opening never creates a database.
    QString error;
    jet_ = jet::Database::open(file, &error);
    if (!jet_.isOpen()) {
        return fail(error);
    }
    return true;
}

namespace {

// Qt's ODBC driver puts "DSN=" in front of any string that names no driver or server, so a
// data source reached by its name alone ("DSN=X;UID=u") would become "DSN=DSN=X;…". Such a
// string is handed over with its data-source name first and without the key.
QString qodbcDatabaseName(const QString& odbcConnectionString) {
    if (odbcConnectionString.contains(u"DRIVER=", Qt::CaseInsensitive) ||
        odbcConnectionString.contains(u"SERVER=", Qt::CaseInsensitive) ||
        odbcConnectionString.contains(u".dsn", Qt::CaseInsensitive)) {
        return odbcConnectionString;
    }
    ConnectionString cs = ConnectionString::parse(odbcConnectionString);
    if (!cs.contains("DSN")) {
        return odbcConnectionString;
    }
    const QString dsn = cs.value("DSN");
    cs.remove("DSN");
    const QString rest = cs.toOdbcString();
    return rest.isEmpty() ? dsn : dsn + ";" + rest;
}

}  // namespace

bool Connection::openOdbc(const QString& odbcConnectionString) {
    // The driver is known only once it is open: a string not yet known to reach MariaDB or
    // MySQL is opened again, once in the process, with the driver's reconnection turned off.
    const bool known = knownToReachMariaDbOrMySql(odbcConnectionString);
    if (!openOdbcAs(known ? withoutSilentReconnection(odbcConnectionString)
                          : odbcConnectionString)) {
        return false;
    }
    SQLHDBC odbc = odbcConnectionOf(Database());
    if (odbc == nullptr || !isMariaDbOrMySqlDriver(odbcDriverName(odbc))) {
        return true;
    }
    if (!known) {
        noteReachesMariaDbOrMySql(odbcConnectionString);
        Close();
        if (!openOdbcAs(withoutSilentReconnection(odbcConnectionString))) {
            return false;
        }
        odbc = odbcConnectionOf(Database());
    }
    // After the driver's own start (a data source's initial statement among it), so that
    // whatever mode that sets, the session refuses what a column cannot hold.
    if (QString error; !refuseWhatColumnsCannotHold(odbc, &strictSession_, &error)) {
        return fail(error);
    }
    return true;
}

bool Connection::openOdbcAs(const QString& handed) {
    odbcName_ = newConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), odbcName_);
    db.setDatabaseName(qodbcDatabaseName(handed));
    // Decimals and floating-point values are read as the driver's text of them, not through
    // its conversion to a double: exact digits, whatever the driver's own arithmetic. Every
    // query on this connection takes this as its default.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    const DriverLocaleScope driverLocale;
    if (!db.open()) {
        return fail(errorText(db.lastError()));
    }
    return true;
}

void Connection::Close() {
    jet_.close();
    strictSession_ = 0;
    if (odbcName_.isEmpty()) {
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(odbcName_, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(odbcName_);
    odbcName_.clear();
}

ObjectState Connection::State() const {
    return Database().isOpen() ? adStateOpen : adStateClosed;
}

QSqlDatabase Connection::Database() const {
    if (jet_.isOpen()) {
        return jet_.connection();
    }
    return odbcName_.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(odbcName_, false);
}

QString Connection::DriverName() const {
    return Database().driverName();
}

ProviderFamily Connection::Provider() const {
    return providerFamily(ConnectionString::parse(connectionString_));
}

QString Connection::DatabaseKind() const {
    return databaseKindOf(connectionString_);
}

bool Connection::Execute(const QString& sql, qint64* recordsAffected) {
    if (recordsAffected != nullptr) {
        *recordsAffected = 0;
    }
    if (!IsOpen()) {
        return fail(QStringLiteral("The connection is closed."));
    }
    const DriverLocaleScope driverLocale;
    if (const SQLHDBC odbc = odbcConnectionOf(Database());
        odbc != nullptr && miscountsWideTexts(odbc)) {
        QString error;
        if (!executeZeroEnded(odbc, sql, recordsAffected, &error)) {
            return fail(error);
        }
        lastError_.clear();
        return true;
    }
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        return fail(errorText(query.lastError()));
    }
    if (recordsAffected != nullptr) {
        // SQLite's count of changes still holds the previous statement's after a SELECT
        *recordsAffected = query.isSelect() ? -1 : query.numRowsAffected();
    }
    lastError_.clear();
    return true;
}

SessionState Connection::CheckWriteSession() {
    if (strictSession_ == 0) {
        return SessionState::Refusing;
    }
    const SQLHDBC odbc = odbcConnectionOf(Database());
    if (odbc == nullptr) {
        fail(QStringLiteral("The connection is closed."));
        return SessionState::Failed;
    }
    const DriverLocaleScope driverLocale;
    QString error;
    SessionState state = sessionStillRefuses(odbc, strictSession_, &error);
    if (qint64 session = 0;
        state == SessionState::Lax && refuseWhatColumnsCannotHold(odbc, &session, &error)) {
        state = sessionStillRefuses(odbc, session, &error);
        if (state == SessionState::Refusing) {
            strictSession_ = session;
        }
    }
    if (state == SessionState::Failed || !error.isEmpty()) {
        fail(error);
        return SessionState::Failed;
    }
    lastError_.clear();
    return state;
}

bool Connection::BeginTrans() {
    if (!IsOpen()) {
        return fail(QStringLiteral("The connection is closed."));
    }
    // A transaction of this program is there to write: on a SQLite file it takes the write
    // lock at once, so that another process's write makes it wait instead of failing.
    if (QSqlError error; !platform::jet::beginWriteTransaction(Database(), &error)) {
        return fail(errorText(error));
    }
    lastError_.clear();
    return true;
}

bool Connection::CommitTrans() {
    if (!IsOpen()) {
        return fail(QStringLiteral("The connection is closed."));
    }
    QSqlDatabase db = Database();
    if (!db.commit()) {
        return fail(errorText(db.lastError()));
    }
    lastError_.clear();
    return true;
}

bool Connection::RollbackTrans() {
    if (!IsOpen()) {
        return fail(QStringLiteral("The connection is closed."));
    }
    QSqlDatabase db = Database();
    if (!db.rollback()) {
        return fail(errorText(db.lastError()));
    }
    lastError_.clear();
    return true;
}

}  // namespace platform::ado
