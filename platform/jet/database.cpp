/*
 * Creates, opens and closes SQLite databases through Qt, with a Database object owning one named
 * Qt connection. Database::open registers the connection, opens the file and has prepareConnection
 * set up lock waiting, foreign keys, WAL mode and the Jet functions; if a step fails, the
 * connection is removed again. An empty connectionName_ marks an object that owns nothing, which
 * close and the move operations rely on. createDatabase makes an empty file and sends it through
 * the same open path.
 */
#include "platform/jet/database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/jet/busy_wait.h"
#include "platform/jet/failure.h"
#include "platform/jet/jet_functions.h"
#include "platform/jet/sqlite_handle.h"

namespace platform::jet {

namespace {

QString newConnectionName() {
    // The counter is atomic so that threads opening databases at the same time get different
    // names; Qt replaces an existing connection when a name is used again.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("corvane.jet.%1").arg(++counter);
}

}  // namespace

bool createDatabase(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: an existing database is never overwritten; 0600: the file holds passwords.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        return setError(error, code == EEXIST
                                   ? QStringLiteral("Database '%1' already exists.").arg(path)
                                   : QStringLiteral("Cannot create database '%1': %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(code))));
    }
    ::close(fd);
    // Opening turns on WAL, which writes the file's header: the file is a database from
    // here on, not an empty file.
    QString reason;
    Database database = Database::open(path, &reason);
    if (!database.isOpen()) {
        QFile::remove(path);
        return setError(error, reason);
    }
    return true;
}

bool prepareConnection(const QSqlDatabase& db, QString* error) {
    sqlite3* handle = sqliteHandle(db);
    if (handle == nullptr) {
        return setError(error, QStringLiteral("The connection is not an open SQLite connection."));
    }
    // Set first, so that the statements below already wait for a lock by these rules.
    waitForLocks(handle);
    if (!execStatement(db, QStringLiteral("PRAGMA foreign_keys = ON"), error)) {
        return false;
    }
    QSqlQuery journal(db);
    if (!journal.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        return setError(error, journal.lastError().databaseText());
    }
    if (!journal.next() || journal.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0) {
        return setError(error, QStringLiteral("The database cannot be switched to WAL mode."));
    }
    return registerJetFunctions(db, error);
}

Database::~Database() {
    close();
}

Database::Database(Database&& other) noexcept
    : connectionName_(std::move(other.connectionName_)), path_(std::move(other.path_)) {
    // The name is cleared so that the destructor of other does not close the connection that now
    // belongs here.
    other.connectionName_.clear();
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed before its name is overwritten, as nothing else
        // would remove it from Qt's list.
        close();
        connectionName_ = std::move(other.connectionName_);
        path_ = std::move(other.path_);
        other.connectionName_.clear();
    }
    return *this;
}

// On Unix a process loses its POSIX locks on a file when it closes any descriptor of it, SQLite's
// locks included. Call this only for a file that no connection of this process has open.
bool isAccessDatabaseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Jet and ACE files open with a page whose bytes 4 to 18 name the engine.
    const QByteArray head = file.read(19);
    // Both names are 15 characters long, so 4 + 15 = 19 bytes are needed; a shorter file is not a
    // match.
    return head.size() == 19 && (head.mid(4) == QByteArrayLiteral("Standard Jet DB") ||
                                 head.mid(4) == QByteArrayLiteral("Standard ACE DB"));
}

QString accessFileRefusal(const QString& path) {
    return QStringLiteral(
               "'%1' is a Microsoft Access database (.mdb/.accdb), which is not read here: a "
               "database file must be a SQLite file.")
        .arg(path);
}

Database Database::open(const QString& path, QString* error) {
    Database database;
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("Could not find database '%1'.").arg(path));
        return database;
    }
    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Stored before the file is opened, so that close() can also remove a connection whose
        // opening failed.
        database.connectionName_ = name;
        database.path_ = path;
        if (!db.open()) {
            setError(
                error,
                QStringLiteral("Cannot open database '%1': %2").arg(path, db.lastError().text()));
        } else if (QString reason; !prepareConnection(db, &reason)) {
            // SQLite reads the file only when first needed, so a file of another format usually
            // fails here and not in db.open().
            setError(error, QStringLiteral("Cannot open database '%1': %2").arg(path, reason));
        } else {
            return database;
        }
    }
    database.close();
    // Only a file SQLite does not take for a database is read apart, and only now that SQLite
    // has let it go: a busy database may be open in another connection of this process.
    if (error != nullptr && error->contains(QLatin1String("not a database")) &&
        isAccessDatabaseFile(path)) {
        setError(error, accessFileRefusal(path));
    }
    return database;
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(connectionName_, false);
}

// A second call does nothing. The inner block ends the local QSqlDatabase before removeDatabase,
// because Qt warns that a connection is still in use while a copy of it exists; copies from
// connection() must be gone by then too.
void Database::close() {
    if (connectionName_.isEmpty()) {
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
}

}  // namespace platform::jet
