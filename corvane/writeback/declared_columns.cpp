#include "corvane/writeback/declared_columns.h"

#include <QSqlQuery>
#include <QVariant>

#include "platform/ado/odbc_catalog.h"

using Catalogue = SourceCatalogue;

SourceCatalogue sourceCatalogueOf(const QSqlDatabase& db) {
    if (db.driverName() == QLatin1String("QSQLITE")) {
        return Catalogue::Sqlite;
    }
    const SQLHDBC handle = platform::ado::odbcConnectionHandle(db);
    if (handle == SQL_NULL_HDBC) {
        return Catalogue::None;
    }
    SQLCHAR name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(handle, SQL_DBMS_NAME, name, sizeof(name), &length))) {
        return Catalogue::None;
    }
    const QString dbms = QString::fromLatin1(reinterpret_cast<const char*>(name)).toLower();
    if (dbms.contains(QLatin1String("sqlite"))) {
        return Catalogue::Sqlite;
    }
    if (dbms.contains(QLatin1String("mariadb")) || dbms.contains(QLatin1String("mysql"))) {
        return Catalogue::MariaDb;
    }
    if (dbms.contains(QLatin1String("postgres"))) {
        return Catalogue::Postgres;
    }
    return Catalogue::None;
}

namespace {

// Each statement gives: the column's name, whether it is computed (1), whether it takes no
// Null (1), its default (Null when none), its type word, whether it has a collation of its
// own (1) and whether its type ignores letter case (1; these two read on PostgreSQL only).
QString catalogueQuery(Catalogue catalogue) {
    switch (catalogue) {
        case Catalogue::Sqlite:
            return QStringLiteral(
                "SELECT name, hidden IN (2, 3), \"notnull\", dflt_value, lower(type), 0, 0 FROM "
                "pragma_table_xinfo(?)");
        case Catalogue::MariaDb:
            return QStringLiteral(
                "SELECT COLUMN_NAME, EXTRA LIKE '%GENERATED%', IS_NULLABLE = 'NO', "
                "COLUMN_DEFAULT, lower(DATA_TYPE), 0, 0 FROM information_schema.COLUMNS WHERE "
                "TABLE_SCHEMA = DATABASE() AND lower(TABLE_NAME) = lower(?)");
        case Catalogue::Postgres:
            return QStringLiteral(
                "SELECT column_name, CASE WHEN is_generated = 'ALWAYS' THEN 1 ELSE 0 END, CASE "
                "WHEN is_nullable = 'NO' THEN 1 ELSE 0 END, column_default, lower(data_type), "
                "CASE WHEN collation_name IS NULL THEN 0 ELSE 1 END, CASE WHEN udt_name = "
                "'citext' THEN 1 ELSE 0 END FROM "
                "information_schema.columns WHERE table_schema = ANY "
                "(current_schemas(false)) AND lower(table_name) = lower(?)");
        case Catalogue::None:
            break;
    }
    return {};
}

// The bare name of a table as a query may write it ("dbo"."t", [t], `t`).
QString bareTable(const QString& table) {
    QString name = table.section(u'.', -1).trimmed();
    for (const QChar mark : {u'"', u'[', u']', u'`'}) {
        name.remove(mark);
    }
    return name;
}

}  // namespace

QList<DeclaredColumn> readDeclaredColumns(const QSqlDatabase& source, const QString& table) {
    const Catalogue catalogue = sourceCatalogueOf(source);
    const QString sql = catalogueQuery(catalogue);
    QList<DeclaredColumn> out;
    if (sql.isEmpty()) {
        return out;
    }
    QSqlQuery query(source);
    query.setForwardOnly(true);
    // The name goes in as a literal: MariaDB's driver finds no catalogue row for a bound one.
    QString name = bareTable(table).replace(u'\'', QStringLiteral("''"));
    if (catalogue == Catalogue::MariaDb) {
        name.replace(u'\\', QStringLiteral("\\\\"));
    }
    if (!query.exec(QString(sql).replace(u'?', u'\'' + name + u'\''))) {
        return out;
    }
    while (query.next()) {
        DeclaredColumn column;
        column.name = query.value(0).toString();
        column.computed = query.value(1).toInt() != 0;
        column.notNullWithDefault = query.value(2).toInt() != 0 && !query.value(3).isNull() &&
                                    !query.value(3).toString().isEmpty() &&
                                    query.value(3).toString() != QLatin1String("NULL");
        // Only PostgreSQL's types need a form of their own: SQLite keeps any value in a
        // column of any word, MariaDB's Boolean is a number.
        if (catalogue == Catalogue::Postgres) {
            column.dataType = query.value(4).toString();
            column.ownCollation = query.value(5).toInt() != 0;
            column.foldingType = query.value(6).toInt() != 0;
        }
        out.append(column);
    }
    return out;
}

void heedDeclaredColumns(QList<WriteBackColumn>& columns, const QList<DeclaredColumn>& declared) {
    for (WriteBackColumn& c : columns) {
        for (const DeclaredColumn& d : declared) {
            if (d.name.compare(c.sourceName, Qt::CaseInsensitive) != 0) {
                continue;
            }
            c.sourceComputes = d.computed && !c.isKey;
            c.sourceDefaultsNull = d.notNullWithDefault;
            c.sourceType.clear();
            if (d.dataType == QLatin1String("boolean") || d.dataType == QLatin1String("money")) {
                c.sourceType = d.dataType;
            }
        }
    }
}

bool IsPostgresSource(const QSqlDatabase& source) {
    return sourceCatalogueOf(source) == Catalogue::Postgres;
}
