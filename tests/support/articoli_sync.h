#pragma once

#include <QString>
#include <memory>

#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/globals.h"

// The configuration the sync tests share, made afresh in gobjGruppi: the group "Vendite",
// its source "Negozio" on the database of `connectionString`, and the sync "Articoli" of
// that database's whole table "Articoli". Returns the sync, not yet verified.
inline Specifica& createArticoliSync(const QString& connectionString) {
    gobjGruppi = std::make_unique<Gruppi>();
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    FonteDati& fonte = gobjGruppi->Item(QStringLiteral("Vendite"))
                           .FontiDati()
                           .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                                 connectionString, {}, {}, false, {}, {}, {}, {}, {}, false);
    fonte.Specifiche().Crea(QStringLiteral("Articoli"), QStringLiteral("Negozio"),
                            QStringLiteral("SELECT * FROM Articoli"), 0, 1, 100, 0, false, false,
                            false);
    return *fonte.Specifiche().Item(QStringLiteral("Articoli"));
}
