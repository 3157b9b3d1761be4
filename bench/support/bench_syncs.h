#pragma once

// The configuration the start-up benches share: many syncs of one data source, each with
// its local and shadow tables of ten columns.

#include <QString>

#include "bench/support/bench_home.h"
#include "corvane/model/gruppi.h"

namespace bench {

// The group "Vendite" and its source "Negozio", a database in the bench's folder.
inline void addSource(BenchHome& home) {
    Gruppi root;
    root.Crea(QStringLiteral("Vendite"))
        .FontiDati()
        .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                  home.path(QStringLiteral("negozio.mdb")),
              {}, {}, false, QStringLiteral("["), QStringLiteral("]"), QStringLiteral("#"),
              QStringLiteral("'"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"), false);
}

// Syncs number `from` to `to` of the source "Negozio".
inline void addSyncs(BenchHome& home, int from, int to) {
    home.execute(QStringLiteral("BEGIN"));
    for (int i = from; i <= to; ++i) {
        const QString name = QStringLiteral("Tabella%1").arg(i, 4, 10, QChar(u'0'));
        home.execute(QStringLiteral("INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, "
                                    "StringaSql, MaxRighe, [Priorità], WriteBack, SyncDatabase) "
                                    "VALUES ('%1', 'Negozio', 'SELECT * FROM %1', 100, 0, 0, 1)")
                         .arg(name));
        const QString columns = QStringLiteral(
            "(Codice text(10) NOT NULL, Nome text(50), Nota memo, Prezzo double, Giorno "
            "datetime, Qta long, Marca text(30), Colore text(20), Peso double, Attivo bit, "
            "SyncStatus text(1))");
        home.execute(QStringLiteral("CREATE TABLE [%1] ").arg(name) + columns);
        home.execute(QStringLiteral("CREATE TABLE [Sync_%1] ").arg(name) + columns);
    }
    home.execute(QStringLiteral("COMMIT"));
}

}  // namespace bench
