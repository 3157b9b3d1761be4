#pragma once

#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"

// The group "Web" with the generic source of the web product's text syncs, as the new-sync
// wizard makes it, in gobjGruppi.
inline void MakeTextSyncsGroup() {
    gobjGruppi = std::make_unique<Gruppi>();
    gobjGruppi->Crea(QStringLiteral("Web"));
    gobjGruppi->Item(QStringLiteral("Web"))
        .FontiDati()
        .Crea(QStringLiteral("ZK_TxtSyncs"), QStringLiteral("Web"), QStringLiteral("Generic"), {},
              {}, true, {}, {}, {}, {}, {}, false);
}

// A new web-product text sync `name` on web database 0, of the web table `webTable` when
// that is another; `tipoSerie` for a contacts sync.
inline Specifica& MakeTextSync(const QString& name, const QString& webTable = {},
                               const QString& tipoSerie = {}) {
    Specifica& sync = gobjGruppi->Item(QStringLiteral("Web"))
                          .FontiDati()
                          .Item(QStringLiteral("ZK_TxtSyncs"))
                          .Specifiche()
                          .Crea(webTable.isEmpty() ? name : webTable, QStringLiteral("ZK_TxtSyncs"),
                                QStringLiteral("SELECT * FROM ..."), 0, 0, 0, 0, false, true, true,
                                webTable.isEmpty() ? QString() : name);
    if (!tipoSerie.isEmpty()) {
        sync.setTipoSerie(tipoSerie);
        sync.Salva();
    }
    return sync;
}
