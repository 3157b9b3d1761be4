#pragma once

#include <QString>
#include <memory>

#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/globals.h"

// The configuration the sync tests share, made afresh in gobjGruppi: the group "Vendite",
// its source "Negozio" on the database of `connectionString`, and the sync `table` of that
// database's whole table of the same name. Returns the sync, not yet verified.
inline Specifica& createTableSync(const QString& connectionString, const QString& table,
                                  const QString& query = {}) {
    gobjGruppi = std::make_unique<Gruppi>();
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    FonteDati& fonte = gobjGruppi->Item(QStringLiteral("Vendite"))
                           .FontiDati()
                           .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                                 connectionString, {}, {}, false, {}, {}, {}, {}, {}, false);
    fonte.Specifiche().Crea(table, QStringLiteral("Negozio"),
                            query.isEmpty() ? QStringLiteral("SELECT * FROM ") + table : query, 0,
                            1, 100, 0, false, false, false);
    return *fonte.Specifiche().Item(table);
}

// The same with the sync "Articoli" of the table "Articoli".
inline Specifica& createArticoliSync(const QString& connectionString) {
    return createTableSync(connectionString, QStringLiteral("Articoli"));
}
