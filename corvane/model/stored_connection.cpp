/*
 * Recognises the provider named in a connection string and stores a connection as a new row of
 * App_Connections. SaveAsNew calls GetServerType only when strType is still empty, and keeps the
 * result in strType.
 */
#include "corvane/model/stored_connection.h"

#include "corvane/model/config_sql.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"

using namespace corvane::model;

// The words are tried in order and the first match wins, in any letter case:
// "Provider=SQLOLEDB.1;..." gives SQLOLEDB. MSDAORA counts only directly after "Provider=". An
// unknown provider gives an empty string.
QString clsConnections::GetServerType(const QString& strConnectionString) {
    for (const char* word :
         {"MSDASQL", "SQLOLEDB", "Microsoft.Jet.OLEDB.3.51", "Microsoft.Jet.OLEDB.4.0"}) {
        if (strConnectionString.contains(QLatin1String(word), Qt::CaseInsensitive)) {
            return QString::fromLatin1(word);
        }
    }
    if (strConnectionString.contains(QLatin1String("Provider=MSDAORA"), Qt::CaseInsensitive)) {
        return QStringLiteral("MSDAORA");
    }
    return {};
}

bool clsConnections::SaveAsNew() {
    if (strType.isEmpty()) {
        strType = GetServerType(strConnect);
    }
    if (strType.isEmpty()) {
        // A connection string that is just "generic" is refused without a message; other unknown
        // ones are shown or logged.
        if (strConnect.trimmed().toLower() != QLatin1String("generic")) {
            // The connection string may hold a password: the box shows it masked.
            const QString text = QStringLiteral("This connection cannot be used. Unknown type!") +
                                 QStringLiteral("\r\n") + platform::ado::maskPasswords(strConnect);
            ShowOrLog(text, 16);
        }
        return false;
    }
    if (!gcnnSyncDB || !gcnnSyncDB->IsOpen()) {
        return false;
    }
    const auto highest =
        FirstValue(*gcnnSyncDB, QStringLiteral("Select max(con_Id) from App_Connections"));
    // MAX over an empty table is null, so numbering starts at 1; with 7 as the highest number the
    // new row gets 8.
    const qint64 number = highest && !highest->isNull() ? highest->toLongLong() + 1 : 1;
    const QString sql =
        QStringLiteral("Insert into ") + QStringLiteral("App_Connections") +
        QStringLiteral(" (con_Id, con_Name, con_ConnectionString, ") +
        QStringLiteral(
            " con_User, con_Pass, con_LSeparator,con_RSeparator, "
            "con_Type,con_SepString,con_SepDate) values (") +
        QString::number(number) + QStringLiteral(", '") + Doubled(strName) + QStringLiteral("','") +
        Doubled(strConnect) + QStringLiteral("','") + Doubled(strUser) + QStringLiteral("','") +
        Doubled(strPass) + QStringLiteral("','") + Doubled(strLsep) + QStringLiteral("','") +
        Doubled(strRSep) + QStringLiteral("','") + Doubled(strType) + QStringLiteral("','") +
        Doubled(strSepString) + QStringLiteral("','") + Doubled(strSepDate) + QStringLiteral("')");
    // True only when exactly one row was inserted.
    return ExecuteCounted(*gcnnSyncDB, sql) == 1;
}
