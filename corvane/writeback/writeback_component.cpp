#include "corvane/writeback/writeback_component.h"

#include "corvane/writeback/set_writeback.h"
#include "corvane/writeback/writeback_run.h"

WriteBackOutcome SourceWriteBack::writeBack(Specifica& sync, const QString& serverKind) {
    // Database files take the set-based write-back, tested against the file's own rules.
    // SQL Server sources join it once their server work table and checks are in place;
    // until then they, like Oracle and every other ODBC source, are written row by row.
    if (serverKind.compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0) {
        clsBack run(sync);
        return run.Start();
    }
    RowWriteBack run(sync, serverKind);
    return run.Start();
}

void InstallSourceWriteBack() {
    static SourceWriteBack writeBack;
    InstallSyncWriteBack(&writeBack);
}
