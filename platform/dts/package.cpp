/*
 * Runs a package: Execute resets the steps and walks them in the order added, while runStep finds
 * a step's task by name, lets it work and records the outcome. Precedence constraints are checked
 * against the results recorded so far, so a step must be added after those it waits for. Tasks get
 * database sessions from OpenConnection, which keeps them in opened_ until UnInitialize;
 * LendConnection puts a caller's session in the same list.
 */
#include "platform/dts/package.h"

#include <QDateTime>
#include <QFile>

#include "platform/ado/connection.h"
#include "platform/dts/data_pump_task.h"
#include "platform/dts/package_events.h"

namespace platform::dts {

// A lent connection must live until UnInitialize, since OpenConnection looks at it through the
// bare pointer; dropping the entry leaves it untouched.
struct Package::Opened {
    int id = 0;
    ado::Connection owned;
    ado::Connection* lent = nullptr;  // a caller's connection, left open at UnInitialize

    ado::Connection& connection() { return lent != nullptr ? *lent : owned; }
};

// Defined here, where Opened is complete; the header only declares it, and the vector of
// unique_ptr needs the whole type to destroy its elements.
Package::Package() = default;

Package::~Package() {
    UnInitialize();
}

std::unique_ptr<PackageConnection> Package::NewConnection(const QString& providerId) const {
    return std::make_unique<PackageConnection>(providerId);
}

void Package::AddConnection(std::unique_ptr<PackageConnection> connection) {
    connections_.push_back(std::move(connection));
}

PackageConnection* Package::ConnectionById(int id) const {
    for (const auto& connection : connections_) {
        if (connection->ID == id) {
            return connection.get();
        }
    }
    return nullptr;
}

std::unique_ptr<Task> Package::NewTask(const QString& className) const {
    if (className.compare(QLatin1String(DataPumpTask::kClassName), Qt::CaseInsensitive) == 0) {
        return std::make_unique<Task>(className, std::make_unique<DataPumpTask>());
    }
    return nullptr;
}

void Package::AddTask(std::unique_ptr<Task> task) {
    tasks_.push_back(std::move(task));
}

Task* Package::TaskByName(const QString& name) const {
    for (const auto& task : tasks_) {
        if (task->Name.compare(name, Qt::CaseInsensitive) == 0) {
            return task.get();
        }
    }
    return nullptr;
}

std::unique_ptr<Step> Package::NewStep() const {
    return std::make_unique<Step>();
}

void Package::AddStep(std::unique_ptr<Step> step) {
    steps_.push_back(std::move(step));
}

Step* Package::StepItem(int index) const {
    if (index < 1 || index > static_cast<int>(steps_.size())) {
        return nullptr;
    }
    return steps_[static_cast<std::size_t>(index - 1)].get();
}

Step* Package::StepByName(const QString& name) const {
    for (const auto& step : steps_) {
        if (step->Name.compare(name, Qt::CaseInsensitive) == 0) {
            return step.get();
        }
    }
    return nullptr;
}

ado::Connection* Package::OpenConnection(int id, QString* error) {
    for (const auto& opened : opened_) {
        // An entry whose connection was closed meanwhile is passed over, and a new one is opened
        // behind it.
        if (opened->id == id && opened->connection().IsOpen()) {
            return &opened->connection();
        }
    }
    const PackageConnection* settings = ConnectionById(id);
    if (settings == nullptr) {
        *error = QStringLiteral("The package has no connection %1.").arg(id);
        return nullptr;
    }
    auto opened = std::make_unique<Opened>();
    opened->id = id;
    if (!opened->owned.Open(settings->AdoConnectionString())) {
        *error = settings->Name + QStringLiteral(": ") + opened->owned.LastError();
        return nullptr;
    }
    // Only a connection that opened is kept, so a failed attempt is tried afresh at the next call.
    // The entries live on the heap, so pointers handed out earlier survive growth of the vector.
    opened_.push_back(std::move(opened));
    return &opened_.back()->connection();
}

// OpenConnection takes the first open entry of an ID, so lend before a task opens that ID;
// otherwise the session already open goes on being used.
void Package::LendConnection(int id, ado::Connection& connection) {
    auto opened = std::make_unique<Opened>();
    opened->id = id;
    opened->lent = &connection;
    opened_.push_back(std::move(opened));
}

bool Package::runStep(Step& step, bool& cancel) {
    step.error_ = {};
    step.ExecutionStatus = kStepInProgress;
    if (events_) {
        events_->OnStart(step.Name);
    }
    bool ok = false;
    Task* task = TaskByName(step.TaskName);
    // A missing task fails the step like a task's own failure, so OnError, OnFinish and the log
    // still follow.
    if (task == nullptr || task->GetCustomTask() == nullptr) {
        step.error_.ErrorCode = kTaskMissing;
        step.error_.Source = step.Name;
        step.error_.Description =
            QStringLiteral("The package has no task named ") + step.TaskName + QLatin1Char('.');
    } else {
        ok = task->GetCustomTask()->Execute(*this, step.Name, step.error_);
    }
    // Result and status are set before the events, so a handler that looks at the step sees its
    // outcome.
    step.result_ = ok ? kStepSucceeded : kStepFailed;
    step.ExecutionStatus = kStepCompleted;
    if (!ok && events_) {
        events_->OnError(step.Name, step.error_.ErrorCode, step.error_.Source,
                         step.error_.Description, step.error_.HelpFile, step.error_.HelpContext,
                         step.error_.IDofInterfaceWithError, cancel);
    }
    if (events_) {
        events_->OnFinish(step.Name);
    }
    logStep(step);
    return ok;
}

// A failure of step Load in package Nightly gives, after the local time: Nightly - Load: failed
// (-2147220729) The package has no task named Copy.
void Package::logStep(const Step& step) {
    if (LogFileName.isEmpty()) {
        return;
    }
    QFile file(LogFileName);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        return;  // the log is a courtesy; the step's result stands without it
    }
    QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + Name +
                   QStringLiteral(" - ") + step.Name + QStringLiteral(": ");
    if (step.result_ == kStepSucceeded) {
        line += QStringLiteral("succeeded");
    } else {
        line += QStringLiteral("failed (%1) ").arg(step.error_.ErrorCode) + step.error_.Description;
    }
    file.write((line + QLatin1Char('\n')).toUtf8());
}

void Package::Execute() {
    // All steps are reset before the first one runs, so that a second Execute does not satisfy
    // constraints with results of the run before.
    for (const auto& step : steps_) {
        step->result_ = kStepFailed;
        step->error_ = {};
        step->ExecutionStatus = kStepWaiting;
    }
    bool stopped = false;
    for (const auto& step : steps_) {
        bool runnable = !stopped && !step->DisableStep;
        for (const PrecedenceConstraint& before : step->PrecedenceConstraints) {
            const Step* previous = StepByName(before.StepName);
            runnable = runnable && previous != nullptr &&
                       previous->ExecutionStatus == kStepCompleted &&
                       previous->result_ == before.Value;
        }
        // A skipped step keeps the kStepFailed of the reset, which is why constraints ask for
        // kStepCompleted too: a step that waits for a failure must not run after one that never
        // ran.
        if (!runnable) {
            step->ExecutionStatus = kStepInactive;
            continue;
        }
        bool cancel = false;  // the owner may ask, on an error, that no further step runs
        // The loop goes on after a stop, so the remaining steps become inactive instead of staying
        // at waiting.
        if (!runStep(*step, cancel) && (FailOnError || cancel)) {
            stopped = true;
        }
    }
}

// Pointers that OpenConnection gave to the package's own connections are invalid from here on.
void Package::UnInitialize() {
    opened_.clear();
}

}  // namespace platform::dts
