/*
 * Reads start-up configuration from tables in the local database behind gcnnLocale and leaves the
 * results in globals shared with the rest of the program. Every reader checks that gcnnLocale is
 * set before it queries, so the local connection has to be opened before any of them can deliver.
 * OpenSQLConnection goes one step further: it uses the row it reads to open a second connection,
 * gcnnSQLServer, and sets gblnUseSQLServer to the outcome of that attempt.
 */
#include "corvane/shell/store_settings.h"

#include <memory>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

// The Valore of a PRG_Parametri row; nullopt-like `found` false when there is no row.
QString parameter(const QString& id, bool* found) {
    *found = false;
    platform::ado::Recordset rs;
    if (!gcnnLocale ||
        !rs.Open(QStringLiteral("SELECT * FROM PRG_Parametri WHERE ID_Proprietà='") + id +
                     QStringLiteral("'"),
                 *gcnnLocale) ||
        rs.Eof()) {
        return {};
    }
    *found = true;
    return text(rs.Value(QStringLiteral("Valore")));
}

}  // namespace

int ReadTransferBlockSize() {
    int size = 2097152;
    platform::ado::Recordset rs;
    if (gcnnLocale && rs.Open(QStringLiteral("Select * from PRG_UpDw_Daroder"), *gcnnLocale)) {
        if (!rs.Eof()) {
            const int kilobytes = rs.Value(QStringLiteral("prg_Size")).toInt();
            // A null or non-numeric prg_Size becomes 0 through toInt and ends at 2097152, as 768
            // does; 512 gives 512 * 1024 = 524288 bytes.
            size = kilobytes == 512 ? 524288 : kilobytes == 1024 ? 1048576 : 2097152;
        }
    } else {
        WriteLog(QStringLiteral("ReadTransferBlockSize: ") + rs.LastError());
    }
    glngTransferBlock = size;
    return size;
}

bool OpenSQLConnection() {
    platform::ado::Recordset rs;
    if (!gcnnLocale || !rs.Open(QStringLiteral("Select * from prg_sql"), *gcnnLocale)) {
        const QString message = QStringLiteral("Corvane - OpenSQLConnection:\r\n") + rs.LastError();
        gblnUseSQLServer = false;
        ShowMessage(message, 16);
        WriteLog(message);
        return false;
    }
    // No row means that no SQL Server store is configured: the result is true although nothing was
    // opened, and gblnUseSQLServer keeps its earlier value.
    if (rs.Eof()) {
        return true;
    }
    const QString server = text(rs.Value(QStringLiteral("prg_server")));
    const QString user = text(rs.Value(QStringLiteral("prg_user")));
    // Stored scrambled, like the web password.
    const QString password = EncodeDecodeText(text(rs.Value(QStringLiteral("prg_pass"))), false);
    const QString catalog = text(rs.Value(QStringLiteral("prg_catalog")));
    gstrSQLSharedFolder = text(rs.Value(QStringLiteral("prg_sharedfolder")));
    rs.Close();
    // At most one trailing separator is removed: D:/sync/ becomes D:/sync, while D:/sync// keeps
    // one slash.
    if (gstrSQLSharedFolder.endsWith(QLatin1Char('\\')) ||
        gstrSQLSharedFolder.endsWith(QLatin1Char('/'))) {
        gstrSQLSharedFolder.chop(1);
    }
    const QString description = QStringLiteral("Server:") + server +
                                QStringLiteral(" - user name:") + user +
                                QStringLiteral(" - Initial Catalog:") + catalog +
                                QStringLiteral(" - Shared folder:") + gstrSQLSharedFolder;
    if (gcnnSQLServer) {
        gcnnSQLServer->Close();
    }
    gcnnSQLServer = std::make_unique<platform::ado::Connection>();
    // The password is left out of this string and handed to Open as its own argument.
    const QString connectionString =
        QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=") + user +
        QStringLiteral(";Initial Catalog=") + catalog + QStringLiteral(";Data Source=") + server;
    if (!gcnnSQLServer->Open(connectionString, user, password)) {
        const QString message =
            QStringLiteral("Corvane - OpenSQLConnection:\r\n") + gcnnSQLServer->LastError();
        // The error text is copied out first because reset destroys the connection that holds it;
        // a null gcnnSQLServer then goes with a false gblnUseSQLServer.
        gcnnSQLServer.reset();
        gblnUseSQLServer = false;
        ShowMessage(message, 16);
        WriteLog(message + QStringLiteral("\r\n") + description);
        return false;
    }
    gblnUseSQLServer = true;
    return true;
}

void ReadMailSettings() {
    platform::ado::Recordset rs;
    if (!gcnnLocale || !rs.Open(QStringLiteral("Select * from PRG_mail"), *gcnnLocale)) {
        return;
    }
    gblnMailOnSyncError = !rs.Eof() && !rs.Value(QStringLiteral("fCorvane")).isNull() &&
                          rs.Value(QStringLiteral("fCorvane")).toInt() > 0;
}

// ConRem and Pass overwrite their globals only when their row exists, while the account is
// assigned either way and becomes empty without a row.
void ReadWebLogin() {
    bool found = false;
    const QString address = parameter(QStringLiteral("ConRem"), &found);
    if (found) {
        gstrWebAddress = address;
    }
    gstrWebAccount = parameter(QStringLiteral("Conto"), &found);
    const QString stored = parameter(QStringLiteral("Pass"), &found);
    if (found) {
        gstrWebPasswd = EncodeDecodeText(stored, false);
    }
    glngWebDatabase = 1;
}
