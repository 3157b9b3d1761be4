/*
 * Reads what can be planned from the program's tables and shapes it into lists: syncs nested under
 * their source and group, folders, and custom groups with their menu captions. Each list runs its
 * SELECTs through one small helper that hands back an executed cursor. Nothing is written and
 * nothing is kept between calls; the caller's connection is all the functions share.
 */
#include "corvane/scheduler/schedule_items.h"

#include <QSqlQuery>
#include <QVariant>

#include "corvane/shared/translation.h"
#include "platform/ado/connection.h"

namespace {

// The values in `binds` fill the ? marks in order. The results of prepare and exec are not passed
// on: a statement that fails gives a cursor without rows, so its caller sees an empty list and no
// error.
QSqlQuery query(platform::ado::Connection& connection, const QString& sql,
                const QVariantList& binds = {}) {
    QSqlQuery rows(connection.Database());
    rows.setForwardOnly(true);
    rows.prepare(sql);
    for (const QVariant& value : binds) {
        rows.addBindValue(value);
    }
    rows.exec();
    return rows;
}

}  // namespace

std::vector<SchedulableGroup> SchedulableSyncs(platform::ado::Connection& connection) {
    std::vector<SchedulableGroup> groups;
    QSqlQuery groupRows = query(connection, QStringLiteral("SELECT * FROM [PRG_Gruppi]"));
    while (groupRows.next()) {
        SchedulableGroup group{groupRows.value(0).toString(), {}};
        QSqlQuery sourceRows = query(
            connection, QStringLiteral("SELECT [ID_fonte] FROM [PRG_Fonti] WHERE [Cod_gruppo] = ?"),
            {group.name});
        while (sourceRows.next()) {
            SchedulableSource source{sourceRows.value(0).toString(), {}};
            // coalesce counts a NULL write-back as 0; without it NULL NOT IN (1, 3) would be
            // unknown and SQL would drop the row.
            QSqlQuery syncRows = query(
                connection,
                QStringLiteral("SELECT [ID_Oggetto], [TypeS], [IsZiDuru] FROM [PRG_Specifiche] "
                               "WHERE [Cod_fonte] = ? AND coalesce([WriteBack], 0) NOT IN (1, 3)"),
                {source.name});
            while (syncRows.next()) {
                // A NULL type reads as 0, so such a sync stays in the list.
                if (syncRows.value(1).toLongLong() != 0) {
                    continue;
                }
                source.syncs.push_back(
                    {syncRows.value(0).toString(), syncRows.value(2).toLongLong() != 0});
            }
            group.sources.push_back(std::move(source));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

QStringList SchedulableFolders(platform::ado::Connection& connection) {
    QStringList names;
    QSqlQuery rows = query(connection, QStringLiteral("SELECT [name] FROM [PRG_Cartelli]"));
    while (rows.next()) {
        names.prepend(rows.value(0).toString());
    }
    return names;
}

std::vector<CustomGroup> CustomGroups(platform::ado::Connection& connection) {
    std::vector<CustomGroup> groups;
    QSqlQuery rows =
        query(connection, QStringLiteral("SELECT DISTINCT [GroupNr] FROM "
                                         "[PRG_Specifiche] WHERE [GroupNr] IS NOT NULL"));
    while (rows.next()) {
        const QString group = rows.value(0).toString();
        if (group == QStringLiteral("orders")) {
            QSqlQuery first = query(connection, QStringLiteral("SELECT [WriteBack] FROM "
                                                               "[PRG_Specifiche] WHERE [GroupNr] "
                                                               "= 'orders'"));
            // The first row read speaks for the whole group: NULL or 1 leaves it out, 0 keeps it.
            if (!first.next() || first.value(0).isNull() || first.value(0).toLongLong() == 1) {
                continue;
            }
        }
        // A group stored as "" has no first letter to make a menu key of: it shows as it is.
        const QString key = group.isEmpty() ? QString()
                                            : QStringLiteral("k") + group.left(1).toUpper() +
                                                  group.mid(1).toLower();
        // The group "orders" looks up the key "kOrders". The & that marks a menu's shortcut letter
        // is taken out, as a plain list would show it.
        const QString caption = key.isEmpty() ? group
                                              : TranslateString(QStringLiteral("frmmain"),
                                                                QStringLiteral("menu"), key, group)
                                                    .remove(u'&');
        // Inserting at the front is what turns the order read around.
        groups.insert(groups.begin(), CustomGroup{caption, group});
    }
    return groups;
}
