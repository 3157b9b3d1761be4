/*
 * Keeps one process-wide slot for the sync engine and one for the tree rebuild, so that the model
 * can start either without linking to the code that provides it. A call made while a slot is empty
 * is harmless: a run logs and returns false, a refresh does nothing.
 */
#include "corvane/model/engine_services.h"

#include "corvane/shared/log.h"

namespace {

SyncEngine*& installedEngine() {
    static SyncEngine* engine = nullptr;
    return engine;
}

std::function<void()>& treeRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

}  // namespace

SyncEngine* InstallSyncEngine(SyncEngine* engine) {
    SyncEngine* previous = installedEngine();
    installedEngine() = engine;
    return previous;
}

bool EseguiSincronizzazione(Specifica& objSpecifica, qint32& PrioritàSpecifica, bool& blnIsESync,
                            QVariant& blnShowResultMsg) {
    SyncEngine* engine = installedEngine();
    if (engine == nullptr) {
        WriteLog(QStringLiteral("EseguiSincronizzazione: the sync engine is not available."));
        return false;
    }
    return engine->EseguiSincronizzazione(objSpecifica, PrioritàSpecifica, blnIsESync,
                                          blnShowResultMsg);
}

QString GetFieldsList(const platform::jet::Table& table, bool blnWithSyncStatus) {
    QStringList names;
    for (const auto& column : table.columns) {
        // The comparison ignores case, so a column stored as "syncstatus" is left out too: columns
        // ID, syncstatus, Name give "[ID], [Name]".
        if (!blnWithSyncStatus &&
            column.name.compare(QLatin1String("SyncStatus"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        names.append(u'[' + column.name + u']');
    }
    return names.join(QStringLiteral(", "));
}

void SetConfigurationTreeRefresh(std::function<void()> refresh) {
    treeRefresh() = std::move(refresh);
}

void RefreshConfigurationTree() {
    if (treeRefresh()) {
        treeRefresh()();
    }
}
