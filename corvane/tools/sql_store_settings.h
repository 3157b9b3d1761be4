#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The settings of the SQL Server store of the sync tables: the one row of PRG_SQL. No row
// means the syncs keep their tables in the configuration database.

namespace corvane::tools {

struct SqlStoreSettings {
    QString server;
    QString user;
    QString password;  // in clear here; stored scrambled, NULL when empty
    QString catalog;
    QString sharedFolder;
};

// The stored row, password in clear; nullopt when none is stored or the table cannot be
// read (then `error` says why, otherwise it is empty).
std::optional<SqlStoreSettings> LoadSqlStoreSettings(QString& error);

// Replaces the stored row with `settings` in one transaction: a failure keeps the row that
// was there. The password is scrambled like the web password; the empty one is NULL.
bool StoreSqlStoreSettings(const SqlStoreSettings& settings, QString& error);

// Deletes the stored row, closes the store connection and goes back to the configuration
// database's store.
bool ClearSqlStoreSettings(QString& error);

// The ADO connection string of the store's server for `catalog` ("master" to list them).
QString SqlServerConnectionString(const SqlStoreSettings& settings, const QString& catalog);

// The names of the server's databases in the server's order, through a connection to
// "master" with the typed login; nullopt with `error` when it cannot connect.
std::optional<QStringList> ListServerDatabases(const SqlStoreSettings& typed, QString& error);

// Writes (overwriting) the test file "prova.txt" into `folder`; the file is left there.
bool SharedFolderIsWritable(const QString& folder);

// The statement that lets the store's catalog take bulk loads.
QString BulkCopyStatement(const QString& catalog);

// What saving the typed settings came to.
enum class SqlStoreSave {
    Cleared,                // every field empty: the settings were cleared
    NoDatabase,             // no catalog typed: nothing done
    BadSharedFolder,        // the shared folder cannot be written: nothing done
    ConnectionFailed,       // the login does not reach the server: nothing stored
    Failed,                 // the row could not be stored
    StoredWithoutBulkCopy,  // stored and reopened, but bulk copy could not be enabled
    Stored,                 // stored, store reopened, bulk copy enabled
};

// Checks, tests and stores the typed settings, telling the operator about every refusal
// and failure. The server's database names are appended to `listed` after a successful
// connection test. Whether the window closes is the caller's business.
SqlStoreSave SaveSqlStoreSettings(const SqlStoreSettings& typed, QStringList& listed);

// Whether the window closes after a save with this outcome.
bool SaveClosesWindow(SqlStoreSave outcome);

}  // namespace corvane::tools
