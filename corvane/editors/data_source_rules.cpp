/*
 * Builds connection strings and a quoting example, recognises reserved source names and sorts a
 * trial connection into one of three outcomes. The functions keep no state between calls; only
 * TryConnection goes outside the program.
 */
#include "corvane/editors/data_source_rules.h"

#include "platform/ado/connection.h"

QString QuotingExample(const QString& left, const QString& right, const QString& text,
                       const QString& date) {
    return QStringLiteral("Insert into Tabella1 (") + left + QStringLiteral("Campo1") + right +
           QStringLiteral(", ") + left + QStringLiteral("Campo2") + right +
           QStringLiteral(") values (") + text + QStringLiteral("aa") + text +
           QStringLiteral(" , ") + date + QStringLiteral("01/01/2000") + date + u')';
}

bool IsReservedSourceName(const QString& name, const QString& eBusinessName) {
    const QString candidate = name.trimmed().toLower();
    QString model = eBusinessName.toLower().trimmed();
    // A model called "Shop&Go" becomes "shopgo", which a typed " ShopGo " equals after its own
    // trimming and lowering. An empty model name reserves nothing.
    model.remove(u'&');
    return (!model.isEmpty() && candidate == model) ||
           candidate == QLatin1String("velmor database");
}

ConnectionTrial TryConnection(const QString& connectionString, const QString& user,
                              const QString& password) {
    if (connectionString.trimmed().isEmpty()) {
        return ConnectionTrial::BadString;
    }
    {
        platform::ado::Connection connection;
        if (connection.Open(connectionString, user, password)) {
            return ConnectionTrial::Opens;
        }
    }
    // Opening on the string alone tells the two failures apart: if that works, the string is good
    // and the user or password was at fault.
    platform::ado::Connection withoutCredentials;
    return withoutCredentials.Open(connectionString) ? ConnectionTrial::BadCredentials
                                                     : ConnectionTrial::BadString;
}

QString OdbcSourceConnectionString(const QString& dataSourceName) {
    return QStringLiteral("Provider=MSDASQL;DSN=") + dataSourceName;
}

QString DatabaseFileConnectionString(const QString& path) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}
