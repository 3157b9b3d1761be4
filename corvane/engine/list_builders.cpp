/*
 * Turns a table definition into pieces of SQL text: column lists, the key list and a join
 * condition. Each function walks the definition's columns or keys, quotes the names with
 * bracketName and joins them with a separator. No state is kept between calls. An empty result is
 * treated differently from one function to the next, so a caller has to know whether to expect "",
 * "" with a log line, or an exception.
 */
#include "corvane/engine/list_builders.h"

#include <QStringList>

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "platform/jet/sql_tokens.h"

QString bracketName(const QString& name) {
    return platform::jet::sql::quoteName(name);
}

// Works on its own copy of the name. The brackets go only as a pair: "[W" stays as it is.
QString bareName(QString table) {
    if (table.startsWith(QLatin1Char('[')) && table.endsWith(QLatin1Char(']'))) {
        table = table.mid(1, table.size() - 2);
    }
    return table;
}

QString GetTableFieldsList(const SyncTableDefinition& table, bool withSyncStatus) {
    QStringList items;
    for (const SyncColumn& column : table.columns) {
        // The comparison is case-sensitive, so a column named "syncstatus" stays in the list.
        if (withSyncStatus || column.name != QLatin1String("SyncStatus")) {
            items.append(bracketName(column.name));
        }
    }
    if (items.isEmpty()) {
        WriteLog(QStringLiteral("GetTableFieldsList:") +
                 QStringLiteral("the table %1 has no column").arg(table.name));
        return {};
    }
    return items.join(QStringLiteral(", "));
}

QString GetSyncFieldsAliasList(const SyncTableDefinition& table) {
    QStringList items;
    // The prefix is added before quoting, so that "Ship To" gives the single name [Sync_Ship To].
    const QString shadow = bracketName(QStringLiteral("Sync_") + table.name);
    for (const SyncColumn& column : table.columns) {
        const QString name = bracketName(column.name);
        items.append(shadow + QLatin1Char('.') + name + QStringLiteral(" as ") + name);
    }
    if (items.isEmpty()) {
        throw CorvaneError(QStringLiteral("GetSyncFieldsAliasList"),
                           QStringLiteral("the table %1 has no column").arg(table.name));
    }
    return items.join(QStringLiteral(", "));
}

QString GetTablePrimaryKeyFieldsList(const SyncTableDefinition& table) {
    for (const SyncKey& key : table.keys) {
        // Type 1 marks the primary key, and the first such key in the definition is taken.
        if (key.type == 1) {
            QStringList items;
            for (const QString& column : key.columns) {
                items.append(bracketName(column));
            }
            return items.join(QStringLiteral(", "));
        }
    }
    return {};
}

QString GetTableJoinClauseTemplate(const SyncTableDefinition& table,
                                   const QString& primaryKeyName) {
    for (const SyncKey& key : table.keys) {
        const bool wanted = primaryKeyName.isEmpty()
                                ? key.type == 1
                                : key.name.compare(primaryKeyName, Qt::CaseInsensitive) == 0;
        // A matching key without columns is passed over, because it would give an empty join
        // condition.
        if (!wanted || key.columns.isEmpty()) {
            continue;
        }
        QStringList items;
        for (const QString& column : key.columns) {
            const QString k = bracketName(column);
            items.append(QStringLiteral("[@#") + table.name + QStringLiteral("].") + k +
                         QStringLiteral(" = ") + QStringLiteral("[#@") + table.name +
                         QStringLiteral("].") + k);
        }
        return items.join(QStringLiteral(" AND "));
    }
    WriteLog(QStringLiteral("Corvane - GetTableJoinClauseTemplate:") +
             QStringLiteral("the table %1 has no key %2").arg(table.name, primaryKeyName) +
             QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QLatin1Char(')'));
    return {};
}
