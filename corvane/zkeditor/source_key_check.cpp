/*
 * Finds the first key column of a source table that a sync would leave unfilled, and words the
 * message for it. The search reads only the table's catalog entry and the list of filled names,
 * and stops at the first gap, so an operator with several gaps learns of them one at a time. The
 * kind found along with the column decides the wording.
 */
#include "corvane/zkeditor/source_key_check.h"

#include "corvane/shared/translation.h"

namespace {

QString Text(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmspecifica"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

std::optional<MissingKeyColumn> FirstUnfilledKeyColumn(const platform::jet::Table& table,
                                                       const QStringList& filled) {
    using Kind = MissingKeyColumn::Kind;
    // Names are compared whole apart from case, so a filled name still in brackets or with outer
    // blanks counts as missing. An empty column list has nothing missing.
    const auto firstMissing = [&filled](const QStringList& columns) -> std::optional<QString> {
        for (const QString& column : columns) {
            if (!filled.contains(column, Qt::CaseInsensitive)) {
                return column;
            }
        }
        return std::nullopt;
    };
    if (table.primaryKey) {
        if (const auto missing = firstMissing(table.primaryKey->columns)) {
            return MissingKeyColumn{*missing, Kind::PrimaryKey};
        }
    }
    for (const platform::jet::ForeignKey& key : table.foreignKeys) {
        if (const auto missing = firstMissing(key.columns)) {
            return MissingKeyColumn{*missing, Kind::ForeignKey};
        }
    }
    for (const platform::jet::Index& index : table.indexes) {
        // The primary key's own index is passed over, and indexes that allow duplicates ask for
        // nothing.
        if (index.unique && !index.primaryKey) {
            if (const auto missing = firstMissing(index.columns)) {
                return MissingKeyColumn{*missing, Kind::UniqueIndex};
            }
        }
    }
    return std::nullopt;
}

QString MissingKeyColumnText(const MissingKeyColumn& missing) {
    if (missing.kind == MissingKeyColumn::Kind::PrimaryKey) {
        return Text("strmsg6",
                    "Impossibile sincronizzare questa query indietro sul server perchè almeno una "
                    "colonna che compone la chiave primaria non è stata selezionata!");
    }
    // Unlike the primary key's text, this one names the column and ends with the kind of key, as
    // in "colonna :CodArt (unique index)".
    return Text("strmsg7", "Impossibile sincronizzare questa query indietro sul server") +
           QLatin1Char('.') + Text("strmsg8", "Deve essere selezionata e colonna :") +
           missing.column +
           (missing.kind == MissingKeyColumn::Kind::ForeignKey ? QStringLiteral(" (foreign key)")
                                                               : QStringLiteral(" (unique index)"));
}
