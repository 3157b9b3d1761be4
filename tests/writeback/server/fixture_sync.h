#pragma once

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_statements.h"
#include "corvane/writeback/server_sync.h"
#include "platform/ado/connection.h"

// The sync of the statement tests: the source table Orders (Id key, Qty, Name varchar(50),
// Notes varchar(300), and Shop that the sync fills with 'X'), written back from the web
// columns id, quantita, nome, note through a column map.
inline ServerSync mappedOrdersSync() {
    ServerSync sync;
    sync.id = QStringLiteral("Orders");
    sync.query = QStringLiteral("select * from Orders order by Id");
    sync.isZk = 1;
    sync.localColumns = {
        {QStringLiteral("SyncStatus"), platform::ado::adVarWChar, 1, false},
        {QStringLiteral("SyncDove"), platform::ado::adVarWChar, 3, false},
        {QStringLiteral("id"), platform::ado::adInteger, 4, true},
        {QStringLiteral("quantita"), platform::ado::adInteger, 4, false},
        {QStringLiteral("nome"), platform::ado::adVarWChar, 50, false},
        {QStringLiteral("note"), platform::ado::adLongVarWChar, 0, false},
    };
    sync.webToSource = {{QStringLiteral("id"), QStringLiteral("Id")},
                        {QStringLiteral("quantita"), QStringLiteral("Qty")},
                        {QStringLiteral("nome"), QStringLiteral("Name")},
                        {QStringLiteral("note"), QStringLiteral("Notes")}};
    sync.defaults = {{QStringLiteral("Shop"), QStringLiteral("'X'")}};
    return sync;
}

inline QList<ServerColumnType> ordersSourceColumns() {
    return {{QStringLiteral("Id"), platform::ado::adInteger, 4},
            {QStringLiteral("Qty"), platform::ado::adInteger, 4},
            {QStringLiteral("Name"), platform::ado::adVarChar, 50},
            {QStringLiteral("Notes"), platform::ado::adVarChar, 300},
            {QStringLiteral("Shop"), platform::ado::adVarChar, 5}};
}

inline SourceFieldTypes ordersSourceTypes() {
    SourceFieldTypes types;
    for (const ServerColumnType& c : ordersSourceColumns()) {
        types.insert(c.name.toLower(), SourceFieldType{c.type, c.definedSize});
    }
    return types;
}

inline ServerWriteBackState ordersState() {
    ServerWriteBackState state;
    state.strTableName = QStringLiteral("Orders");
    state.TMP_TMP = QStringLiteral("tmp_tmp_tmp");
    state.mstrCopySource = QStringLiteral("Sync_Orders");
    state.mstrConnection =
        QStringLiteral("Provider=SQLOLEDB;Data Source=srv;Initial Catalog=shop;User Id=sa");
    state.mstrServer = QStringLiteral("srv");
    state.mstrDatabase = QStringLiteral("shop");
    state.mstrUser = QStringLiteral("sa");
    return state;
}

// The scripted server's answer to the key queries of Orders: Id is the key. `alias` names
// the key column's number as the query asks for it ("Primaria" or "Primara").
inline QList<ServerRow> ordersKeyRows(const char* alias) {
    QList<ServerRow> rows;
    for (const char* name : {"Id", "Qty", "Name", "Notes", "Shop"}) {
        ServerRow row;
        row.append(QStringLiteral("name"), QLatin1String(name));
        row.append(QLatin1String(alias),
                   QLatin1String(name) == QLatin1String("Id") ? QVariant(1) : QVariant());
        rows.append(row);
    }
    return rows;
}

// The status of the row `id` of the local copy Orders in the configuration database.
inline QString localOrdersStatus(int id) {
    QSqlQuery q(gcnnLocale->Database());
    q.exec(QStringLiteral("SELECT SyncStatus FROM [Orders] WHERE id = %1").arg(id));
    return q.next() ? q.value(0).toString() : QString();
}
