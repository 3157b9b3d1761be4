#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "corvane/model/named_collection.h"
#include "corvane/model/specifica.h"

class FonteDati;

// The syncs of one data source, keyed by name without regard to letter case, in the order
// loaded (by name) and then created.
class Specifiche {
  public:
    Specifiche() = default;
    Specifiche(const Specifiche&) = delete;
    Specifiche& operator=(const Specifiche&) = delete;

    // Loads the syncs of FonteDiAppartenenza, or every sync when it is null.
    void Init(const FonteDati* FonteDiAppartenenza);
    // Creates the row of a new sync and returns its record, held by the collection. With a
    // non-empty strAliasZk the sync is named strAliasZk and NomeSpecifica names its web
    // table. Raises with source "Specifiche: Crea".
    Specifica& Crea(const QString& NomeSpecifica, const QString& NomeFonte,
                    const QString& StringaSql, int intWBack, int intSData, qint32 NumeroRecord,
                    qint32 Priorità, bool blnIsEBussines, bool blnIsWithText, bool blnIsZIDuru,
                    const QString& strAliasZk = {});
    // Deletes one sync: its row, its tables and every configuration row naming it, in one
    // transaction. The web table is left alone. Raises with source "Specifiche: Elimina".
    void Elimina(const QString& NomeSpecifica, bool blnDoNotDeleteWebTable = true, int IntMyDB = 0);
    // The record held under the name, or null.
    Specifica* Item(const QString& vntIndexKey) const { return items_.find(vntIndexKey); }
    int Count() const { return items_.count(); }
    void CambiaChiave(const QString& vOld, const QString& vNew) { items_.rekey(vOld, vNew); }
    QStringList Elenco() const { return items_.keys(); }

  private:
    NamedCollection<Specifica> items_{QStringLiteral("Specifiche")};
};
