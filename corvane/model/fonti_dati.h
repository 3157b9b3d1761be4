#pragma once

#include <QString>
#include <QStringList>

#include "corvane/model/fonte_dati.h"
#include "corvane/model/named_collection.h"

class Gruppo;

// The data sources of one group (or of every group), keyed by name without regard to
// letter case, in the order loaded (by name) and then created.
class FontiDati {
  public:
    FontiDati() = default;
    FontiDati(const FontiDati&) = delete;
    FontiDati& operator=(const FontiDati&) = delete;

    // Loads the sources of GruppoDiAppartenenza, or every source when it is null.
    void Init(const Gruppo* GruppoDiAppartenenza);
    // Creates a data source (its row, its record and, on request, its stored connection).
    // Raises with source "FontiDati: Crea".
    FonteDati& Crea(const QString& NomeFonte, const QString& NomeGruppo,
                    const QString& StringaConnessione, const QString& Utente,
                    const QString& Password, bool blnIsGenericFonte, const QString& strLeft,
                    const QString& strRight, const QString& strSepDate, const QString& strSepString,
                    const QString& strConType, bool blnCreateinSyncDB);
    // Deletes the source with everything of its syncs (tables, satellite rows, rows) in one
    // transaction, then its stored connection. Raises with source "FontiDati: Elimina".
    void Elimina(const QString& NomeFonte, bool blnDeleteWebTables = false);
    // The source of the sync named NomeSpecifica; "" when there is no such sync.
    QString IdentificaFonte(const QString& NomeSpecifica) const;
    // The record held under the name; a name not held raises.
    FonteDati& Item(const QString& vntIndexKey) const { return items_.item(vntIndexKey); }
    int Count() const { return items_.count(); }
    void CambiaChiave(const QString& vOld, const QString& vNew) { items_.rekey(vOld, vNew); }
    QStringList Elenco() const { return items_.keys(); }

  private:
    NamedCollection<FonteDati> items_{QStringLiteral("FontiDati")};
};
