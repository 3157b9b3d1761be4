#pragma once

#include "corvane/engine/sync_services.h"
#include "corvane/writeback/server_writeback.h"

// The write-back the engine calls for a sync whose mode asks for one. `serverServices`
// gives what the write-back into an SQL Server source needs from around it.
class SourceWriteBack final : public SyncWriteBack {
  public:
    explicit SourceWriteBack(
        SqlServerWriteBack::Services serverServices = DefaultServerApplyServices);
    WriteBackOutcome writeBack(Specifica& sync, const QString& serverKind) override;

  private:
    SqlServerWriteBack::Services serverServices_;
};

// Installs the program's write-back into the engine (at start-up).
void InstallSourceWriteBack();
