#pragma once

#include <QString>

namespace platform::dts {

// What a package tells its owner while it executes, on the executing thread. The event
// source is the name of the step that raises the event. Every handler does nothing unless
// overridden.
class PackageEvents {
  public:
    virtual ~PackageEvents() = default;

    virtual void OnStart(const QString& EventSource);
    virtual void OnFinish(const QString& EventSource);
    // A failure. Setting `pbCancel` stops the package after the current step.
    virtual void OnError(const QString& EventSource, long ErrorCode, const QString& Source,
                         const QString& Description, const QString& HelpFile, long HelpContext,
                         const QString& IDofInterfaceWithError, bool& pbCancel);
    // Every ProgressRowCount rows of a data pump.
    virtual void OnProgress(const QString& EventSource, const QString& ProgressDescription,
                            long PercentComplete, long ProgressCountLow, long ProgressCountHigh);
    // Asked at each progress point; setting `pbCancel` ends the step as failed.
    virtual void OnQueryCancel(const QString& EventSource, bool& pbCancel);
};

}  // namespace platform::dts
