#include "corvane/writeback/writeback_component.h"

#include "corvane/writeback/set_writeback.h"
#include "corvane/writeback/writeback_run.h"

SourceWriteBack::SourceWriteBack(SqlServerWriteBack::Services serverServices)
    : serverServices_(std::move(serverServices)) {}

WriteBackOutcome SourceWriteBack::writeBack(Specifica& sync, const QString& serverKind) {
    // Database files and SQL Server sources take the set-based write-back, tested against
    // the source's own rules; Oracle and every other ODBC source are written row by row.
    if (serverKind.compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0) {
        clsBack run(sync);
        return run.Start();
    }
    if (serverKind.compare(QLatin1String("SQL SERVER"), Qt::CaseInsensitive) == 0) {
        SqlServerWriteBack run(sync, serverServices_);
        return run.Start();
    }
    RowWriteBack run(sync, serverKind);
    return run.Start();
}

void InstallSourceWriteBack() {
    static SourceWriteBack writeBack;
    InstallSyncWriteBack(&writeBack);
}
