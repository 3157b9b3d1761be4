#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "platform/dts/global_variables.h"
#include "platform/dts/package_connection.h"
#include "platform/dts/step.h"
#include "platform/dts/task.h"

namespace platform::ado {
class Connection;
}

namespace platform::dts {

class PackageEvents;

// A transfer package built in code: connections, tasks and the steps that run them, and
// variables its transformations may read. Objects are made with New*, given their settings
// and then added with Add*, as the callers build them. Execute runs the steps in the order
// added (a step waits for the steps its precedence constraints name) on the calling
// thread, raising the events meanwhile.
class Package {
  public:
    Package();
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    QString Name;
    QString Description;
    bool WriteCompletionStatusToNTEventLog = false;
    bool FailOnError = false;  // stop at the first failed step
    int PackagePriorityClass = 2;
    int MaxConcurrentSteps = 4;
    int LineageOptions = 0;
    bool UseTransaction = true;  // a data pump writes its destination in one transaction
    long TransactionIsolationLevel = 4096;
    bool AutoCommitTransaction = true;
    int RepositoryMetadataOptions = 0;
    bool UseOLEDBServiceComponents = true;
    QString LogFileName;  // when set, a line per step result is appended to it (UTF-8)

    GlobalVariables& Variables() { return globals_; }
    const GlobalVariables& Variables() const { return globals_; }

    // The events' receiver (not owned); nullptr for none.
    void setEvents(PackageEvents* events) { events_ = events; }
    PackageEvents* events() const { return events_; }

    std::unique_ptr<PackageConnection> NewConnection(const QString& providerId) const;
    void AddConnection(std::unique_ptr<PackageConnection> connection);
    const std::vector<std::unique_ptr<PackageConnection>>& Connections() const {
        return connections_;
    }
    // nullptr when no connection has that ID.
    PackageConnection* ConnectionById(int id) const;

    // A task of the named class ("DTSDataPumpTask"); nullptr for a class the engine lacks.
    std::unique_ptr<Task> NewTask(const QString& className) const;
    void AddTask(std::unique_ptr<Task> task);
    const std::vector<std::unique_ptr<Task>>& Tasks() const { return tasks_; }
    Task* TaskByName(const QString& name) const;

    std::unique_ptr<Step> NewStep() const;
    void AddStep(std::unique_ptr<Step> step);
    const std::vector<std::unique_ptr<Step>>& Steps() const { return steps_; }
    // By position from 1; nullptr when out of range.
    Step* StepItem(int index) const;
    Step* StepByName(const QString& name) const;

    void Execute();
    // Closes the connections that the tasks opened; the package keeps its objects.
    void UnInitialize();

    // The open ADO connection of a package connection, opened on first use and kept until
    // UnInitialize. nullptr with `error` when it cannot be opened.
    ado::Connection* OpenConnection(int id, QString* error);
    // Makes `connection`, open and owned by the caller, the package connection `id` until
    // UnInitialize, which leaves it open: a task then works on the caller's own session
    // (its temporary tables, its cache) instead of opening one of its own.
    void LendConnection(int id, ado::Connection& connection);

  private:
    bool runStep(Step& step, bool& cancel);
    void logStep(const Step& step);

    GlobalVariables globals_;
    PackageEvents* events_ = nullptr;
    std::vector<std::unique_ptr<PackageConnection>> connections_;
    std::vector<std::unique_ptr<Task>> tasks_;
    std::vector<std::unique_ptr<Step>> steps_;
    struct Opened;
    std::vector<std::unique_ptr<Opened>> opened_;
};

}  // namespace platform::dts
