/*
 * Works out the columns of a sync's two store tables from the local table's description and builds
 * the SQL Server statements that drop, create, key and load them. StoreColumns chooses, marks and
 * sorts the columns, and StoreCreateStatements lays them out in both tables after the fixed
 * leading ones. The bulk load matches fields to columns by position, so whoever writes the file
 * must follow the same StoreColumns order. Nothing is executed here: the callers run the returned
 * texts.
 */
#include "corvane/tools/store_columns.h"

#include <algorithm>

#include "corvane/shared/errors.h"
#include "corvane/shared/type_converters.h"
#include "platform/ado/ado_types.h"
#include "platform/jet/catalog.h"

namespace corvane::tools {

namespace {

using namespace platform::ado;

// Kinds of column the store's tables leave out: the bulk file has no text for them.
bool storeKeeps(int adoType) {
    // A type not listed is kept. If BulkFieldText has no text for it, the move stops at the first
    // row instead of dropping the column silently.
    switch (adoType) {
        case adEmpty:
        case adIUnknown:
        case adFileTime:
        case adGUID:
        case adBinary:
        case adUserDefined:
        case adChapter:
        case adPropVariant:
        case adVarBinary:
        case adLongVarBinary:
            return false;
        default:
            return true;
    }
}

// The column's SQL Server type; a key column's is made not null, with a blank after it.
QString storeType(const StoreColumn& column) {
    QString typeName;
    QString size;
    const QString type = ConvertAdoFieldToSQLOLEDB(
        AdoColumn{column.name, column.adoType, column.definedSize}, typeName, size);
    if (!column.key) {
        return type;
    }
    // The added blank lets a "null" at the very end match the pattern: "int null" becomes "int
    // null " and then "int not null ".
    QString keyType = type + u' ';
    return keyType.replace(QStringLiteral(" null "), QStringLiteral(" not null "));
}

// The name goes into ALTER TABLE without brackets, so blanks must go: "My Orders" gives
// "PRIMARIA_My_Orders".
QString constraintName(const QString& prefix, const QString& table) {
    QString name = table;
    return prefix + name.replace(u' ', u'_');
}

}  // namespace

QList<StoreColumn> StoreColumns(const platform::jet::Table& table) {
    const QStringList keys = table.primaryKey ? table.primaryKey->columns : QStringList();
    QList<StoreColumn> columns;
    for (const platform::jet::Column& column : table.columns) {
        // Both store tables begin with a SyncStatus column of their own; keeping the local one
        // would define it twice.
        if (column.name.compare(QLatin1String("SyncStatus"), Qt::CaseInsensitive) == 0 ||
            !storeKeeps(column.type.adoType)) {
            continue;
        }
        columns.append({column.name, column.type.adoType, column.type.definedSize,
                        keys.contains(column.name, Qt::CaseInsensitive)});
    }
    // The tables are created and the file is written from separate calls, so the order must come
    // out the same each time. The stable sort settles names that differ only in case by their
    // table order.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const StoreColumn& a, const StoreColumn& b) {
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
    return columns;
}

QStringList StoreKeyColumns(const platform::jet::Table& table) {
    if (!table.primaryKey || table.primaryKey->columns.isEmpty()) {
        throw CorvaneError(
            QStringLiteral("GetTablePrimaryKeyFieldsList"),
            QStringLiteral("The table ") + table.name + QStringLiteral(" has no primary key."));
    }
    return table.primaryKey->columns;
}

QStringList StoreDropStatements(const QString& table) {
    return {QStringLiteral("Drop table [") + table + u']',
            QStringLiteral("Drop table [Sync_") + table + u']'};
}

// Each table is created before the ALTER TABLE that keys it. In the Sync_ table SyncDove leads the
// key, so the same row key can appear once for each SyncDove value. An empty `keyColumns` would
// give the invalid list "[]", which StoreKeyColumns rules out.
QStringList StoreCreateStatements(const QString& table, const QList<StoreColumn>& columns,
                                  const QStringList& keyColumns) {
    QString clauses;
    for (const StoreColumn& column : columns) {
        clauses += QStringLiteral(", [") + column.name + QStringLiteral("] ") + storeType(column);
    }
    const QString keyList = u'[' + keyColumns.join(QStringLiteral("],[")) + u']';
    return {
        QStringLiteral("create table [") + table +
            QStringLiteral("] (SyncStatus varchar(1) not null") + clauses + u')',
        QStringLiteral("create table [Sync_") + table +
            QStringLiteral("] (SyncDove varchar(3) not null, SyncStatus varchar(1) not null ") +
            clauses + u')',
        QStringLiteral(" ALTER TABLE [") + table + QStringLiteral("] ADD CONSTRAINT ") + u' ' +
            constraintName(QStringLiteral("PRIMARIA_"), table) +
            QStringLiteral(" PRIMARY KEY NONCLUSTERED ") + u'(' + keyList +
            QStringLiteral(") ON [PRIMARY]"),
        QStringLiteral(" ALTER TABLE [Sync_") + table + QStringLiteral("] ADD CONSTRAINT ") + u' ' +
            constraintName(QStringLiteral("PRIMARIA_Sync_"), table) +
            QStringLiteral(" PRIMARY KEY NONCLUSTERED ") + QStringLiteral("([SyncDove],") +
            keyList + QStringLiteral(") ON [PRIMARY]"),
    };
}

// The file name, field separator and row end are spelled out here and must stay equal to the
// constants in store_bulk_file.h. KEEPNULLS loads an empty field as NULL and not as a column
// default. The server receives the row end's "\n" as two characters and reads them as CR LF.
QString BulkInsertStatement(const QString& table, const QString& folder) {
    // The folder is the operator's text: a quote in it must not end the path's literal.
    QString path = folder + QStringLiteral("tmpdb.txt");
    path.replace(u'\'', QStringLiteral("''"));
    // The file is written in Windows-1252; without CODEPAGE the server would read its
    // accented letters in the OEM code page.
    const QStringList lines{
        QStringLiteral("BULK INSERT  [") + table + QStringLiteral("] FROM '") + path + u'\'',
        QStringLiteral(" WITH "),
        QStringLiteral("("),
        QStringLiteral(" FIELDTERMINATOR  = '~a.#%' "),
        QStringLiteral(", KEEPNULLS "),
        QStringLiteral(", CODEPAGE  = 'ACP' "),
        QStringLiteral(", MAXERRORS  = 0 "),
        QStringLiteral(", ROWS_PER_BATCH  = 2000"),
        QStringLiteral(", ROWTERMINATOR  = '#$@\\n'"),
        QStringLiteral(")"),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace corvane::tools
