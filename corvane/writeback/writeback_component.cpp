#include "corvane/writeback/writeback_component.h"

#include "corvane/writeback/writeback_run.h"

WriteBackOutcome SourceWriteBack::writeBack(Specifica& sync, const QString& serverKind) {
    RowWriteBack run(sync, serverKind);
    return run.Start();
}

void InstallSourceWriteBack() {
    static SourceWriteBack writeBack;
    InstallSyncWriteBack(&writeBack);
}
