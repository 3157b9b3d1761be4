#include "corvane/writeback/exact_key.h"

#include "corvane/writeback/declared_columns.h"

KeyCollation keyCollationOf(const QSqlDatabase& source) {
    return sourceCatalogueOf(source) == SourceCatalogue::MariaDb ? KeyCollation::MariaDb
                                                                 : KeyCollation::Exact;
}

ExactKeyTerm exactKeyTerm(KeyCollation collation, const QString& name) {
    switch (collation) {
        case KeyCollation::MariaDb:
            // The value in the one character set that holds every other, compared by its
            // binary collation: letter case and accents count, as in a binary key column,
            // whatever the column's own character set and collation.
            return {name + QStringLiteral(" = ? AND ") + name +
                        QStringLiteral(" = CONVERT(? USING utf8mb4) COLLATE utf8mb4_bin"),
                    2};
        case KeyCollation::Exact:
            break;
    }
    return {name + QStringLiteral(" = ?"), 1};
}
