/*
 * Keeps the SQL Server store's login in the PRG_SQL table of the configuration database and
 * carries out the save from the options window. SaveSqlStoreSettings leads: it checks the typed
 * values, tries them on the server, stores them, and only then opens the store and switches on
 * bulk copy. The other functions do the single steps and hand back error text, while the save
 * shows the messages itself and returns an outcome that SaveClosesWindow turns into a yes or no.
 */
#include "corvane/tools/sql_store_settings.h"
#include "corvane/shared/config_queries.h"

#include <QDir>
#include <QFile>

#include "corvane/shared/globals.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/store_settings.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace corvane::tools {

namespace {

constexpr int kCritical = 16;
constexpr int kInformation = 64;

// A NULL column reads as empty text, which is how a password stored as NULL comes back as none.
QString textOf(const platform::ado::Recordset& rs, const char* column) {
    const QVariant value = rs.Value(QString::fromLatin1(column));
    return value.isNull() ? QString() : value.toString();
}

// The shared folder is left out of the test, so a form with nothing but a folder filled in still
// counts as empty and clears the settings.
bool allEmpty(const SqlStoreSettings& typed) {
    return typed.catalog.trimmed().isEmpty() && typed.user.trimmed().isEmpty() &&
           typed.password.trimmed().isEmpty() && typed.server.trimmed().isEmpty();
}

}  // namespace

// Having no settings and failing to read them both give nullopt; the caller tells them apart by
// `error`, which stays empty when the table has no row.
std::optional<SqlStoreSettings> LoadSqlStoreSettings(QString& error) {
    error.clear();
    platform::ado::Recordset rs;
    if (!gcnnLocale || !rs.Open(QStringLiteral("Select * from prg_sql"), *gcnnLocale)) {
        error = rs.LastError();
        return std::nullopt;
    }
    if (rs.Eof()) {
        return std::nullopt;
    }
    return SqlStoreSettings{textOf(rs, "prg_server"), textOf(rs, "prg_user"),
                            EncodeDecodeText(textOf(rs, "prg_pass"), false),
                            textOf(rs, "prg_catalog"), textOf(rs, "prg_sharedfolder")};
}

bool StoreSqlStoreSettings(const SqlStoreSettings& settings, QString& error) {
    if (!gcnnLocale) {
        error = QStringLiteral("The configuration database is not open.");
        return false;
    }
    // Only a password with no character at all counts as none: blanks are a password.
    const QString password = settings.password.isEmpty()
                                 ? QStringLiteral("NULL")
                                 : SqlText(EncodeDecodeText(settings.password, true));
    // All five values go into a single arg call, which replaces the markers in one pass. Chained
    // calls would also replace a "%2" typed inside a user name or password.
    const QString insert = QStringLiteral(
                               "Insert into PRG_SQL (prg_Server,prg_user,prg_pass,prg_catalog,"
                               "prg_sharedfolder) values (%1,%2,%3,%4,%5)")
                               .arg(SqlText(settings.server), SqlText(settings.user), password,
                                    SqlText(settings.catalog), SqlText(settings.sharedFolder));
    // The row is replaced by a delete and an insert, and the transaction keeps the old row if the
    // insert fails.
    if (!gcnnLocale->BeginTrans()) {
        error = gcnnLocale->LastError();
        return false;
    }
    if (!gcnnLocale->Execute(QStringLiteral("Delete from PRG_SQL")) ||
        !gcnnLocale->Execute(insert)) {
        // The error text is taken before the rollback, which is itself a call on the same
        // connection and could change it.
        error = gcnnLocale->LastError();
        gcnnLocale->RollbackTrans();
        return false;
    }
    if (!gcnnLocale->CommitTrans()) {
        error = gcnnLocale->LastError();
        // Ends the transaction after a failed commit too, since gcnnLocale is shared and must not
        // be left inside one.
        gcnnLocale->RollbackTrans();
        return false;
    }
    return true;
}

bool ClearSqlStoreSettings(QString& error) {
    error.clear();
    const bool deleted = gcnnLocale && gcnnLocale->Execute(QStringLiteral("Delete from prg_sql"));
    if (!deleted) {
        error = gcnnLocale ? gcnnLocale->LastError()
                           : QStringLiteral("The configuration database is not open.");
    }
    // The open store is closed even when the delete failed; the returned value speaks only of the
    // delete.
    if (gcnnSQLServer) {
        gcnnSQLServer->Close();
        gcnnSQLServer.reset();
        gblnUseSQLServer = false;
    }
    return deleted;
}

// The password is not part of the string; it goes to Open separately. The catalog is a parameter
// of its own because the login is tried on master, before the typed database matters.
QString SqlServerConnectionString(const SqlStoreSettings& settings, const QString& catalog) {
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=") +
           settings.user + QStringLiteral(";Initial Catalog=") + catalog +
           QStringLiteral(";Data Source=") + settings.server;
}

std::optional<QStringList> ListServerDatabases(const SqlStoreSettings& typed, QString& error) {
    // A connection of its own, so trying a login leaves gcnnSQLServer as it is. An empty list
    // means that the server was reached but named no database; nullopt means that the login or the
    // query failed.
    platform::ado::Connection connection;
    if (!connection.Open(SqlServerConnectionString(typed, QStringLiteral("master")), typed.user,
                         typed.password)) {
        error = connection.LastError();
        return std::nullopt;
    }
    QStringList names;
    {
        // Confined to an inner block, so the recordset is gone before the connection it reads
        // from.
        platform::ado::Recordset rs;
        if (!rs.Open(QStringLiteral("Select [name] from sysdatabases"), connection)) {
            error = rs.LastError();
            return std::nullopt;
        }
        for (; !rs.Eof(); rs.MoveNext()) {
            names << textOf(rs, "name");
        }
    }
    return names;
}

// Tests by really opening a file for writing. This creates prova.txt, or empties one already
// there, and the file stays in the folder.
bool SharedFolderIsWritable(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("prova.txt")));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QString BulkCopyStatement(const QString& catalog) {
    return QStringLiteral("exec sp_dboption @dbname = ") + SqlText(catalog) +
           QStringLiteral(",@optname = 'Select into/bulkcopy',@optvalue = 'True'");
}

// Nothing is stored until the database name, the folder and the login have passed, so those
// failures leave the earlier settings in place. `listed` receives the server's databases as soon
// as the login works, even if storing then fails.
SqlStoreSave SaveSqlStoreSettings(const SqlStoreSettings& typed, QStringList& listed) {
    QString error;
    // Must come before the database check, which would otherwise refuse an empty form and leave no
    // way to clear the settings.
    if (allEmpty(typed)) {
        if (!ClearSqlStoreSettings(error)) {
            ShowMessage(error, kCritical);
        }
        return SqlStoreSave::Cleared;
    }
    if (typed.catalog.trimmed().isEmpty()) {
        ShowMessage(TranslateString(QStringLiteral("frmoptions"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg"),
                                    QStringLiteral("Prima di salvatagio deve essere selezionato "
                                                   "un database!")),
                    kInformation);
        return SqlStoreSave::NoDatabase;
    }
    if (!typed.sharedFolder.trimmed().isEmpty() && !SharedFolderIsWritable(typed.sharedFolder)) {
        ShowMessage(
            QStringLiteral("Invalid shared folder ") + typed.sharedFolder + QStringLiteral("\r\n"),
            kCritical);
        return SqlStoreSave::BadSharedFolder;
    }
    // A login that does not reach the server must not reopen the store from the settings
    // stored before: the operator typed other ones, and a move would go to the old store.
    const std::optional<QStringList> names = ListServerDatabases(typed, error);
    if (!names) {
        ShowMessage(QStringLiteral("I cannot connect to the server!"), kCritical);
        return SqlStoreSave::ConnectionFailed;
    }
    listed << *names;
    if (!StoreSqlStoreSettings(typed, error)) {
        ShowMessage(QStringLiteral("cmdSave_Click:\r\n") + error, kCritical);
        return SqlStoreSave::Failed;
    }
    // Takes no arguments and so cannot see the typed values; it has to follow the storing.
    OpenSQLConnection();
    // A store that did not open and a refused statement end the same way. The settings are already
    // committed by then and stay stored.
    if (!gcnnSQLServer || !gcnnSQLServer->Execute(BulkCopyStatement(typed.catalog))) {
        ShowMessage(QStringLiteral("L'utente non ha i diritti per fare 'Select into/bulkcopy' "
                                   "nel database '") +
                        typed.catalog + QStringLiteral("'. Controlla questi diritti!"),
                    kInformation);
        return SqlStoreSave::StoredWithoutBulkCopy;
    }
    return SqlStoreSave::Stored;
}

bool SaveClosesWindow(SqlStoreSave outcome) {
    // Without a default label, a compiler that checks enum switches can point out an outcome added
    // later; until it is listed, it keeps the window open.
    switch (outcome) {
        case SqlStoreSave::Cleared:
        case SqlStoreSave::Stored:
        case SqlStoreSave::StoredWithoutBulkCopy:
            return true;
        case SqlStoreSave::NoDatabase:
        case SqlStoreSave::BadSharedFolder:
        case SqlStoreSave::ConnectionFailed:
        case SqlStoreSave::Failed:
            break;
    }
    return false;
}

}  // namespace corvane::tools
