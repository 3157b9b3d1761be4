#pragma once

#include <QString>
#include <QVariant>

#include "corvane/model/engine_services.h"

class Specifica;

// One run of a database sync from start to end: the program configured before it, the key
// check, the contacts series of a web-product contacts sync, the local exploration (or,
// for a fetch-only sync, an empty step-A work table), the remote exchange, the write-back,
// the program configured after it and the end report. True only when every step ended
// correctly, the write-back included; an error anywhere ends the run with a logged text,
// the idle flag restored and the run's work tables and files removed. Never throws.
// (The configuration model's EseguiSincronizzazione reaches it through the installed engine.)
namespace corvane::engine {
bool EseguiSincronizzazione(Specifica& objSpecifica, qint32& PrioritàSpecifica, bool& blnIsESync,
                            QVariant& blnShowResultMsg);
}

// The kind of the sync's data source: "SQL SERVER", "ACCESS", "ORACLE", "OTHER", the kind
// an ODBC data source's driver gives, or "" after a failure (shown and logged).
QString GetServerType(const Specifica& sync);

// The engine the shell installs with InstallSyncEngine at start-up.
SyncEngine& databaseSyncEngine();
