#pragma once

#include <QString>
#include <memory>

#include "platform/dts/execution_error.h"

namespace platform::dts {

class Package;
class PackageEvents;

// What a step runs: the work of one kind of task. A task reports its failure in `error`.
class CustomTask {
  public:
    virtual ~CustomTask() = default;
    QString Name;
    QString Description;
    // Runs the task within `package`; `stepName` is the event source of its events.
    virtual bool Execute(Package& package, const QString& stepName, ExecutionErrorInfo& error) = 0;
};

// A task of a package: its name, by which steps find it, and its custom task.
class Task {
  public:
    Task(QString className, std::unique_ptr<CustomTask> customTask)
        : className_(std::move(className)), customTask_(std::move(customTask)) {}
    QString Name;
    QString Description;
    const QString& ClassName() const { return className_; }
    CustomTask* GetCustomTask() const { return customTask_.get(); }

  private:
    QString className_;
    std::unique_ptr<CustomTask> customTask_;
};

}  // namespace platform::dts
