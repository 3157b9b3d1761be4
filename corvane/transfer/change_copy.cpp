/*
 * Builds and runs the package that carries a side's pending local rows into a work table.
 * BuildChangeCopyPackage ties two connections, one data-pump task and one step together by their
 * IDs and names, and leaves the running to RunPackageChecked. Errors have two ways out:
 * SendPackageEvents keeps the text of an event as it happens, and RunPackageChecked reads the step
 * results afterwards.
 */
#include "corvane/transfer/change_copy.h"

#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/copy_package.h"
#include "corvane/transfer/script_transformation.h"
#include "corvane/transfer/send_side.h"
#include "corvane/transfer/send_statements.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/dts/data_pump_task.h"

using namespace platform::dts;

// Each event overwrites the text, so the last one remains, while the failed flag is only set here;
// resetting it is left to whoever owns it. In silent mode no message is shown, so an unattended
// run does not wait for an answer.
void SendPackageEvents::OnError(const QString&, long ErrorCode, const QString& Source,
                                const QString& Description, const QString&, long, const QString&,
                                bool&) {
    lastError_ = QStringLiteral("Error code:") + QString::number(ErrorCode) +
                 QStringLiteral("\r\nDescription:") + Description + QStringLiteral("\r\nSource:") +
                 Source;
    if (!gblnSilentMode) {
        ShowMessage(lastError_, 0);
    }
    failed_ = true;
}

std::unique_ptr<Package> BuildChangeCopyPackage(clsGeneralData& profile, const SendSide& side,
                                                std::unique_ptr<PackageConnection> target,
                                                const QString& workTable, int intOptions,
                                                const QString& text, bool withChangedColumns) {
    auto package = std::make_unique<Package>();
    package->Name = QStringLiteral("DTS - ") + profile.ProfileName() +
                    QStringLiteral(" - Copy data from local table ") + QString::number(intOptions);
    package->Description =
        QStringLiteral("Copy data from local table  to destination / source to table ");
    package->FailOnError = false;
    package->UseTransaction = true;
    AddPackageGlobalVariables(*package, profile);

    auto local = package->NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    local->Name = QStringLiteral("Connection 1");
    local->ID = 1;
    local->Reusable = true;
    local->setDataSource(profile.WorkDatabasePath());
    package->AddConnection(std::move(local));
    target->Name = QStringLiteral("Connection 2");
    target->ID = 2;
    target->Reusable = true;
    target->ConnectionTimeout = 60;
    package->AddConnection(std::move(target));

    auto task = package->NewTask(QString::fromLatin1(DataPumpTask::kClassName));
    task->Name = QStringLiteral("Task 1");
    // The cast holds because the task was made from DataPumpTask's own class name.
    auto* pump = static_cast<DataPumpTask*>(task->GetCustomTask());
    // These are the IDs given to the connections above: 1 reads, 2 writes.
    pump->SourceConnectionID = 1;
    pump->DestinationConnectionID = 2;
    const QString changed = QLatin1String(kChangedColumnsName);
    // Settled rows (S) are left out, and so are those the conflict check holds back: B for a new
    // row that yields to the other side's, V for a change that is not to be sent.
    pump->SourceSQLStatement =
        QStringLiteral("Select *") +
        (withChangedColumns
             ? QStringLiteral(", ") + ChangedColumnsOf(side.localTable, side.localKeys) +
                   QStringLiteral(" AS ") + changed
             : QString()) +
        QStringLiteral(" from ") + side.localTable + QStringLiteral(" where ") +
        StateOtherThan({QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("V")});
    pump->DestinationObjectName = workTable;
    auto script = std::make_unique<ScriptTransformation>();
    script->Name = QStringLiteral("Step 1");
    script->Text = text;
    script->FunctionEntry = QStringLiteral("Main");
    script->KeyColumns = side.localKeys;
    // Back to the source, the scripts may read any local column; towards the destination
    // each column is copied under its own name.
    const QStringList read =
        intOptions == 0 ? WorkColumns(profile, side.localTable) : side.localColumns;
    for (qsizetype i = 0; i < read.size(); ++i) {
        script->SourceColumns.AddColumn(read[i], static_cast<int>(i + 1));
    }
    for (qsizetype i = 0; i < side.columns.size(); ++i) {
        script->DestinationColumns.AddColumn(side.columns[i], static_cast<int>(i + 1));
    }
    // The row's mark takes the next ordinal after the data columns, and the changed names the one
    // after that. With 3 columns read and 2 written, SyncStatus is source 4 and destination 3, the
    // names 5 and 4.
    script->SourceColumns.AddColumn(QStringLiteral("SyncStatus"), read.size() + 1);
    script->DestinationColumns.AddColumn(QStringLiteral("SyncStatus"), side.columns.size() + 1);
    if (withChangedColumns) {
        script->SourceColumns.AddColumn(changed, read.size() + 2);
        script->DestinationColumns.AddColumn(changed, side.columns.size() + 2);
    }
    pump->AddTransformation(std::move(script));
    package->AddTask(std::move(task));

    auto step = package->NewStep();
    step->Name = QStringLiteral("Step 1");
    step->TaskName = QStringLiteral("Task 1");
    package->AddStep(std::move(step));
    return package;
}

// Passing false picks the way back to the source, the same call BackTransformation::Prepare makes.
QString BackDirectionScript(clsGeneralData& profile) {
    QString main;
    profile.AllScripts(false, main);
    return main;
}

// Success is judged from each step's result, read after Execute and before UnInitialize. All steps
// are looked at, so with several failures the error text is that of the last one.
bool RunPackageChecked(Package& package, QString* error) {
    package.Execute();
    bool ok = true;
    for (const auto& step : package.Steps()) {
        if (step->ExecutionResult() == kStepFailed) {
            *error = StepFailedText(package, *step);
            ok = false;
        }
    }
    package.UnInitialize();
    return ok;
}
