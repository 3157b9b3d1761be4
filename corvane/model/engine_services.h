#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "platform/jet/catalog.h"

class Specifica;

// What the configuration model needs of the sync engine and of the shell, which are built
// on top of it: they install their implementations at start-up.

// The sync engine's run of one sync.
class SyncEngine {
  public:
    virtual ~SyncEngine() = default;
    // Runs one synchronisation of the sync from start to end; true when it ended correctly
    // (a failure is reported and logged by the engine itself).
    virtual bool EseguiSincronizzazione(Specifica& objSpecifica, qint32& PrioritàSpecifica,
                                        bool& blnIsESync, QVariant& blnShowResultMsg) = 0;
};

// Installs `engine` (not owned; it must outlive its installation) and returns the previous
// one; nullptr uninstalls.
SyncEngine* InstallSyncEngine(SyncEngine* engine);

// The installed engine's run; without an engine the run fails (logged).
bool EseguiSincronizzazione(Specifica& objSpecifica, qint32& PrioritàSpecifica, bool& blnIsESync,
                            QVariant& blnShowResultMsg);

// The names of the table's columns in stored order, each in square brackets, separated by
// ", "; the column SyncStatus is left out unless blnWithSyncStatus.
QString GetFieldsList(const platform::jet::Table& table, bool blnWithSyncStatus);

// The shell's rebuild of the configuration tree and the synchronise menus: first for the
// database syncs (AggiornaElenco), then for the ZK syncs (AggiornaElencoZK). Nothing happens
// until the shell installs it.
void SetConfigurationTreeRefresh(std::function<void()> refresh);
void RefreshConfigurationTree();
