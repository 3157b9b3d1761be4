#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace corvane::tools {

// The options that belong to one sync: the date format of the data fetched from the web
// (Prg_MainOptions) and the programs run before and after it (PRG_Eseguibile).

struct SyncListEntry {
    QString name;             // ID_Oggetto
    bool webProduct = false;  // IsZIDuru > 0
};

// Every sync of PRG_Specifiche in the table's order; the entries read before an error.
std::vector<SyncListEntry> ListSyncsForOptions();

// The stored date format of the sync, nullopt when it has no row.
std::optional<QString> LoadDateFormat(const QString& syncName);

// Stores `format` (as typed) for the sync, or for every sync when `allSyncs`. The old rows
// are replaced in one transaction: a failure keeps them and gives false with `error`.
bool SaveDateFormat(const QString& syncName, bool allSyncs, const QString& format, QString& error);

struct SyncPrograms {
    QString after;   // Eseg: run after the sync
    QString before;  // DopoEseg: run before the sync
    bool waitTo = false;
};

// The stored programs of the sync (empty texts when it has none). `waitTo` is not read back:
// the window keeps what the operator last set.
SyncPrograms LoadSyncPrograms(const QString& syncName);

// Replaces the sync's row in one transaction. A command blank after trimming is stored as
// Null, any other as typed. False with `error` when it could not be stored (the old row
// stays).
bool SaveSyncPrograms(const QString& syncName, const SyncPrograms& programs, QString& error);

}  // namespace corvane::tools
