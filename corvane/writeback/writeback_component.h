#pragma once

#include "corvane/engine/sync_services.h"

// The write-back the engine calls for a sync whose mode asks for one.
class SourceWriteBack final : public SyncWriteBack {
  public:
    WriteBackOutcome writeBack(Specifica& sync, const QString& serverKind) override;
};

// Installs the program's write-back into the engine (at start-up).
void InstallSourceWriteBack();
