/*
 * Builds the tables behind a sync that keeps the web's rows in the program's own Access database,
 * and the definition that describes it. CreateLocalCopyTables turns the web columns into one
 * column list and uses it three times: for the copy in the Access file, then for the local and the
 * shadow table in the configuration database. The two databases share no transaction, so a failure
 * in the second leaves the new Access copy in place. LocalCopyDefinition touches no database and
 * only fills in the matching source, columns and map.
 */
#include "corvane/zkeditor/local_copy.h"

#include <QStringList>
#include <algorithm>

#include "corvane/model/config_sql.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"

namespace {

QString Bracketed(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// The sort is stable, so names that differ only in case keep the order they came in.
QList<WebColumnInfo> ByName(QList<WebColumnInfo> web) {
    std::stable_sort(web.begin(), web.end(), [](const WebColumnInfo& a, const WebColumnInfo& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return web;
}

}  // namespace

QString LocalCopyConnection() {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + GetAppPath() +
           QStringLiteral("/AccessData/Velmor.mdb;Persist Security Info=False");
}

// The word is matched without regard to case or outer blanks. Text of size 50 becomes text(50),
// while sizes 0 and 300 both become text(255); "boolean" becomes bit, and an unlisted word gives
// an empty string.
QString LocalCopyColumnType(const WebColumnInfo& column) {
    const QString word = column.type.trimmed().toLower();
    if (word == QLatin1String("text")) {
        return QStringLiteral("text(%1)")
            .arg(column.size > 0 && column.size <= 255 ? column.size : 255);
    }
    static const char* const kPlain[] = {"memo",   "long", "short",    "byte",    "double",
                                         "single", "bit",  "currency", "datetime"};
    for (const char* plain : kPlain) {
        if (word == QLatin1String(plain)) {
            return word;
        }
    }
    if (word == QLatin1String("boolean")) {
        return QStringLiteral("bit");
    }
    return {};
}

bool CreateLocalCopyTables(const QString& syncName, const QList<WebColumnInfo>& web,
                           QString* error) {
    // Columns Nome (text, 40) and Id (long, key) give the body "[Id] long, [Nome] text(40),
    // CONSTRAINT PRIMARIA PRIMARY KEY ([Id])". With no key column the constraint is left out.
    QStringList columns;
    QStringList keys;
    for (const WebColumnInfo& column : ByName(web)) {
        const QString type = LocalCopyColumnType(column);
        if (type.isEmpty()) {
            continue;
        }
        columns.append(Bracketed(column.name) + QLatin1Char(' ') + type);
        if (column.isKey) {
            keys.append(Bracketed(column.name));
        }
    }
    QString body = columns.join(QStringLiteral(", "));
    if (!keys.isEmpty()) {
        body += QStringLiteral(", CONSTRAINT PRIMARIA PRIMARY KEY (") +
                keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // This failure returns an empty reason, unlike the others, so a caller must go by the return
    // value and not by the text.
    if (!CheckIfExistVelmorMDB()) {
        *error = QString();
        return false;
    }
    platform::ado::Connection copy;
    if (!copy.Open(LocalCopyConnection())) {
        *error = copy.LastError();
        return false;
    }
    // An older copy goes with its rows: the web's rows come in anew.
    copy.Execute(QStringLiteral("Drop Table ") + Bracketed(syncName));
    // The result of the drop above is ignored because on a first build there is no table to drop.
    // An older table that could not be removed shows up here, as a failed create.
    if (!copy.Execute(QStringLiteral("Create table ") + Bracketed(syncName) + QStringLiteral(" (") +
                      body + QLatin1Char(')'))) {
        *error = copy.LastError();
        return false;
    }
    // Both tables are created before the commit, and a refused statement returns without reaching
    // it. Errors thrown on the way are turned into the same false and reason.
    try {
        corvane::model::LocaleTransaction transaction;
        for (const QString& statement :
             {QStringLiteral("Create table ") + Bracketed(syncName) +
                  QStringLiteral(" (SyncStatus varchar(1) not null, ") + body + QLatin1Char(')'),
              QStringLiteral("Create table ") + Bracketed(QStringLiteral("Sync_") + syncName) +
                  QStringLiteral(" (SyncDove varchar(3) not null, SyncStatus varchar(1) not "
                                 "null, ") +
                  body + QLatin1Char(')')}) {
            if (!gcnnLocale->Execute(statement)) {
                *error = gcnnLocale->LastError();
                return false;
            }
        }
        transaction.commit();
    } catch (const CorvaneError& failure) {
        *error = failure.description;
        return false;
    }
    return true;
}

// Columns and map follow the order of `web`, not the name order of the tables, so nothing may
// match the two by position. The key marks are taken over from the web columns.
ZkSyncDefinition LocalCopyDefinition(const QString& syncName, int syncType,
                                     const QList<WebColumnInfo>& web) {
    ZkSyncDefinition definition;
    definition.source.oneTable = true;
    definition.source.table = syncName;
    definition.syncType = syncType;
    definition.webColumns = web;
    for (const WebColumnInfo& column : web) {
        definition.localColumns.append({column.name, column.type, column.size});
        definition.map.append({column.name, column.name, column.isKey});
    }
    return definition;
}
