#include "corvane/writeback/exact_key.h"

#include "corvane/writeback/declared_columns.h"
#include "platform/jet/table_definition.h"

namespace {

// The columns of an SQLite table declared in a collation other than BINARY (NOCASE, RTRIM,
// one of an extension's); false when its definition cannot be read.
bool readSqliteFoldingColumns(const QSqlDatabase& source, const QString& table,
                              QStringList& columns) {
    const auto definition = platform::jet::readTableDefinition(source, table);
    if (!definition) {
        return false;
    }
    for (const platform::jet::ColumnDefinition& column : definition->columns) {
        if (!column.collation.isEmpty() &&
            column.collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0) {
            columns.append(column.name.toLower());
        }
    }
    return true;
}

}  // namespace

bool KeyCollation::folds(const QString& column) const {
    switch (kind) {
        case Kind::MariaDb:
            return true;
        case Kind::Sqlite:
        case Kind::Postgres:
            return anyColumnMayFold || foldingColumns.contains(column.toLower());
        case Kind::Exact:
            break;
    }
    return false;
}

KeyCollation keyCollationOf(const QSqlDatabase& source, const QString& table) {
    KeyCollation collation;
    switch (sourceCatalogueOf(source)) {
        case SourceCatalogue::MariaDb:
            collation.kind = KeyCollation::Kind::MariaDb;
            break;
        case SourceCatalogue::Sqlite:
            collation.kind = KeyCollation::Kind::Sqlite;
            collation.anyColumnMayFold =
                !readSqliteFoldingColumns(source, table, collation.foldingColumns);
            break;
        case SourceCatalogue::Postgres:
            // A catalogue that cannot be read leaves every statement as it was: "C" given to
            // a type without collation (uuid, an enum) would be refused. The database's own
            // collation never folds: PostgreSQL takes no nondeterministic one for it.
            collation.kind = KeyCollation::Kind::Postgres;
            for (const DeclaredColumn& column : readDeclaredColumns(source, table)) {
                if (column.ownCollation || column.foldingType) {
                    collation.foldingColumns.append(column.name.toLower());
                }
                if (column.foldingType) {
                    collation.foldingTypeColumns.append(column.name.toLower());
                }
            }
            break;
        case SourceCatalogue::None:
            break;
    }
    return collation;
}

ExactKeyTerm exactKeyTerm(const KeyCollation& collation, const QString& column, const QString& name,
                          const QString& value) {
    const QString own = name + QStringLiteral(" = ") + value;
    if (!collation.folds(column)) {
        return {own, 1};
    }
    QString exact;
    switch (collation.kind) {
        case KeyCollation::Kind::MariaDb:
            // The value in the one character set that holds every other, compared by its
            // binary collation: letter case and accents count, as in a binary key column,
            // whatever the column's own character set and collation.
            exact = QStringLiteral(" = CONVERT(") + value +
                    QStringLiteral(" USING utf8mb4) COLLATE utf8mb4_bin");
            break;
        case KeyCollation::Kind::Sqlite:
            // A collation given to an operand outranks the column's own.
            exact = QStringLiteral(" = ") + value + QStringLiteral(" COLLATE BINARY");
            break;
        case KeyCollation::Kind::Postgres:
            if (collation.foldingTypeColumns.contains(column.toLower())) {
                // citext's own "=" folds in any collation: both sides as text, in "C".
                return {own + QStringLiteral(" AND CAST(") + name +
                            QStringLiteral(" AS text) = CAST(") + value +
                            QStringLiteral(" AS text) COLLATE \"C\""),
                        2};
            }
            // "C" compares the bytes (an operand's explicit collation outranks the column's)
            // and, for a char(n) key, keeps that type's rule that trailing blanks do not
            // count.
            exact = QStringLiteral(" = ") + value + QStringLiteral(" COLLATE \"C\"");
            break;
        case KeyCollation::Kind::Exact:
            return {own, 1};
    }
    return {own + QStringLiteral(" AND ") + name + exact, 2};
}
