#pragma once

#include <QString>

// One stored connection of the data-transfer tool (table App_Connections of SyncDB.mdb,
// reached through gcnnSyncDB). A data source is mirrored as one of them.
class clsConnections {
  public:
    QString strName;
    QString strConnect;
    QString strUser;
    QString strPass;
    QString strLsep;
    QString strRSep;
    QString strType;
    QString strServerName;
    QString strDatabaseName;
    QString strSepString;
    QString strSepDate;

    // Adds the connection under the next free number. A connection whose kind is empty and
    // cannot be told from its string is not added: silently for a placeholder ("generic"),
    // otherwise with the message "This connection cannot be used. Unknown type!" (logged
    // instead of shown in unattended runs). True when one row was added.
    bool SaveAsNew();

    // The provider kind a connection string names: "MSDASQL", "SQLOLEDB",
    // "Microsoft.Jet.OLEDB.3.51", "Microsoft.Jet.OLEDB.4.0", "MSDAORA" or "", the words found
    // whatever their letter case ("provider=sqloledb.1" is SQL Server).
    static QString GetServerType(const QString& strConnectionString);
};
