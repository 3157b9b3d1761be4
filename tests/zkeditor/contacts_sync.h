#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/shared/globals.h"

// A new web-product sync of the contacts table on the data source "Erp" of the group
// "Vendite", as the new-sync wizard leaves it: `kind` "C" companies or "P" persons, `parent`
// the companies' sync of a persons' sync.
inline void CreateContactsSync(const QString& name, const QString& kind, const QString& parent) {
    Specifica& sync = gobjGruppi->Item("Vendite").FontiDati().Item("Erp").Specifiche().Crea(
        QStringLiteral("zk_contacts"), QStringLiteral("Erp"), QStringLiteral("SELECT 1"), 0, 0, 0,
        0, false, false, true, name);
    sync.setTipoSerie(kind);
    sync.setId_OggettoParent(parent);
    ASSERT_TRUE(sync.Salva());
}

// A new web-product sync `name` of the data source "Erp" of the group "Vendite", as the
// new-sync wizard leaves it.
inline void CreateWebProductSync(const QString& name) {
    ASSERT_TRUE(gobjGruppi->Item("Vendite")
                    .FontiDati()
                    .Item("Erp")
                    .Specifiche()
                    .Crea(name, QStringLiteral("Erp"), QStringLiteral("SELECT 1"), 0, 0, 0, 0,
                          false, false, true)
                    .Salva());
}
