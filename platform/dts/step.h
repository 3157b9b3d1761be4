#pragma once

#include <QString>
#include <vector>

#include "platform/dts/execution_error.h"

namespace platform::dts {

enum StepExecutionResult : int { kStepSucceeded = 0, kStepFailed = 1 };
enum StepExecutionStatus : int {
    kStepWaiting = 1,
    kStepInProgress = 2,
    kStepInactive = 3,
    kStepCompleted = 4,
};

// A step runs only when the step it names ended with the given result.
struct PrecedenceConstraint {
    QString StepName;
    int PrecedenceBasis = 1;  // the execution result of that step
    int Value = kStepSucceeded;
};

// One step of a package: it runs the task of its TaskName and keeps the result.
class Step {
  public:
    QString Name;
    QString Description;
    QString TaskName;
    int ExecutionStatus = kStepWaiting;
    bool CommitSuccess = false;
    bool RollbackFailure = false;
    QString ScriptLanguage;
    bool AddGlobalVariables = true;
    int RelativePriority = 3;
    bool CloseConnection = false;
    bool ExecuteInMainThread = false;
    bool IsPackageDSORowset = false;
    bool JoinTransactionIfPresent = false;
    bool DisableStep = false;
    std::vector<PrecedenceConstraint> PrecedenceConstraints;

    // After the package ran: success, or failure (also for a step that did not run).
    int ExecutionResult() const { return result_; }
    const ExecutionErrorInfo& GetExecutionErrorInfo() const { return error_; }

  private:
    friend class Package;
    int result_ = kStepFailed;
    ExecutionErrorInfo error_;
};

}  // namespace platform::dts
