/*
 * Builds a DTS package in memory, runs it and reports how its single step ended.
 * StartCopyTxtFileToSQL reads the table's columns from the server catalogue, adds the connection
 * settings and hands both to buildTextFilePackage. File fields and table columns are paired by
 * position alone, so the order of the catalogue rows decides which field lands in which column.
 * The class also receives the package's events while it runs, and OnError sets the same flag as a
 * failed catalogue query.
 */
#include "corvane/engine/text_package.h"

#include <QSqlQuery>

#include "corvane/model/sql_server_store.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/dts/data_pump_task.h"
#include "platform/dts/package.h"
#include "platform/dts/pump_source.h"
#include "platform/dts/transformation.h"

using namespace platform::dts;

namespace {

const QString kPackageCrLf = QStringLiteral("\r\n");
constexpr int kVarchar = 167;  // the server's type number of varchar

// The static inside the function is made on the first call, so it exists whenever a caller sets or
// reads it. While it is empty, StartCopyTxtFileToSQL executes the package itself.
std::function<void(Package&)>& packageRunner() {
    static std::function<void(Package&)> runner;
    return runner;
}

// "Col" and the field's position as three digits.
QString fieldName(int position) {
    // The number is padded and cut to its last three characters: 7 becomes "00007" and gives
    // "Col007", 12 gives "Col012". Names stay distinct up to position 999; 1000 would give
    // "Col000".
    return QStringLiteral("Col") + QStringLiteral("0000%1").arg(position).right(3);
}

// Describes one side of a field pair. A null row stands for the status: a nullable varchar of
// length 1. The builder passes the same row for both sides, so a file field is described with the
// type and size of the column it goes to.
void addColumn(PumpColumns& list, const QString& name, int ordinal, const ServerRow* row) {
    PumpColumn c = list.New(name, ordinal);
    if (row == nullptr) {
        c.Size = 1;
        c.DataType = static_cast<platform::ado::DataType>(kVarchar);
        c.Nullable = true;
    } else {
        c.Size = row->value(QStringLiteral("length")).toInt();
        // The server's own type number is stored as it is, without translation to an ADO type,
        // just as kVarchar is above.
        c.DataType =
            static_cast<platform::ado::DataType>(row->value(QStringLiteral("xType")).toInt());
        c.Precision = row->value(QStringLiteral("xprec")).toInt();
        c.NumericScale = row->value(QStringLiteral("xscale")).toInt();
        c.Nullable = row->value(QStringLiteral("IsNullable")).toInt() == 1;
    }
    list.Add(c);
}

}  // namespace

// The catalogue holds bare names, so brackets are taken out, and apostrophes are doubled because
// the name stands inside a quoted literal: [Ord'1] is searched as 'Ord''1'.
QString storeColumnsQuery(const QString& table) {
    QString name = table;
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    name.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The left joins keep columns that have no default or no index entry. The closing "order by"
    // must stay: buildTextFilePackage numbers the file's fields in the order of these rows, so
    // another order would send values to the wrong columns.
    return QStringLiteral(
               " Select "
               "Syscolumns.name,Syscolumns.IsNullable,Syscolumns.xtype,Syscolumns.length, ") +
           QStringLiteral(" Syscolumns.xprec,Syscolumns.xScale,Syscomments.text as DefaultV, ") +
           QStringLiteral(" SysIndexKeys.colid as Primara from sysobjects ") +
           QStringLiteral(" inner join Syscolumns on sysobjects.id = Syscolumns.id ") +
           QStringLiteral(" left join Syscomments on Syscomments.id = Syscolumns.cdefault ") +
           QStringLiteral(
               " left join SysIndexes on sysobjects.parent_obj = SysIndexes.id and "
               "SysObjects.name = SysIndexes.name ") +
           QStringLiteral(
               " left join SysIndexKeys on Syscolumns.colid = SysIndexKeys.colid  and "
               "SysIndexKeys.id = sysobjects.parent_obj and "
               "SysIndexKeys.indid=SysIndexes.indid ") +
           QStringLiteral(" where  Sysobjects.name = '") + name + QStringLiteral("' ") +
           QStringLiteral(" order by Syscolumns.name ");
}

// Only assembles the package; the copy starts when the caller runs it. Connections, step, task and
// transformation are each filled first and then moved into their owner, so the local pointer must
// not be used after its Add call.
std::unique_ptr<Package> buildTextFilePackage(const TextPackageSettings& s) {
    const QString F = s.file;
    const QString T = s.table;
    const QString slot = QString::number(s.slot);
    auto package = std::make_unique<Package>();
    package->Name = QStringLiteral("Copy text file to SQL Server");
    package->Description = QStringLiteral("Copy text file '") + F + QStringLiteral("' to table ") +
                           T + QStringLiteral(" in the SQL Server");
    package->WriteCompletionStatusToNTEventLog = false;
    package->FailOnError = false;
    package->PackagePriorityClass = 2;
    package->MaxConcurrentSteps = 4;
    package->LineageOptions = 0;
    package->UseTransaction = true;
    package->TransactionIsolationLevel = 4096;
    package->AutoCommitTransaction = true;
    package->RepositoryMetadataOptions = 0;
    package->UseOLEDBServiceComponents = true;

    auto file = package->NewConnection(QLatin1String(kFlatFileProvider));
    ConnectionProperties& fp = file->Properties();
    fp.Item(QStringLiteral("Data Source")).Value = F;
    fp.Item(QStringLiteral("Mode")).Value = 1;
    // These properties have to agree with the way the file was written: rows end in CR LF, tabs
    // part the fields, double quotes enclose text, and the first line is already data.
    fp.Item(QStringLiteral("Row Delimiter")).Value = kPackageCrLf;
    fp.Item(QStringLiteral("File Format")).Value = 1;
    fp.Item(QStringLiteral("Column Delimiter")).Value = QStringLiteral("\t");
    fp.Item(QStringLiteral("File Type")).Value = 1;
    fp.Item(QStringLiteral("Skip Rows")).Value = 0;
    fp.Item(QStringLiteral("Text Qualifier")).Value = QStringLiteral("\"");
    fp.Item(QStringLiteral("First Row Column Name")).Value = false;
    file->Name = QStringLiteral("Connection ") + slot + QLatin1Char('1');
    // The slot followed by 1 marks the file connection, and the slot followed by 2 the store
    // connection: slot 3 gives 31 and 32. The pump below finds its two ends by these numbers, so
    // both places must change together.
    file->ID = s.slot * 10 + 1;
    file->Reusable = true;
    file->ConnectImmediate = false;
    file->setDataSource(F);
    file->ConnectionTimeout = 600;
    file->UseTrustedConnection = false;
    file->UseDSL = false;
    package->AddConnection(std::move(file));

    // Only the user, catalogue and server name are taken over from the store's connection string.
    // The password comes separately, in the settings.
    const auto store = platform::ado::ConnectionString::parse(s.storeConnectionString);
    auto server = package->NewConnection(QStringLiteral("SQLOLEDB"));
    ConnectionProperties& sp = server->Properties();
    sp.Item(QStringLiteral("Persist Security Info")).Value = true;
    sp.Item(QStringLiteral("User ID")).Value = store.value(QStringLiteral("User ID"));
    sp.Item(QStringLiteral("Initial Catalog")).Value =
        store.value(QStringLiteral("Initial Catalog"));
    sp.Item(QStringLiteral("Data Source")).Value = store.value(QStringLiteral("Data Source"));
    sp.Item(QStringLiteral("Application Name")).Value = QStringLiteral("Corvane ") + slot;
    server->Name = QStringLiteral("Connection ") + slot + QLatin1Char('2');
    server->ID = s.slot * 10 + 2;
    server->Reusable = true;
    server->ConnectImmediate = false;
    server->setDataSource(store.value(QStringLiteral("Data Source")));
    server->setUserID(store.value(QStringLiteral("User ID")));
    server->ConnectionTimeout = 600;
    server->setCatalog(store.value(QStringLiteral("Initial Catalog")));
    server->UseTrustedConnection = false;
    server->UseDSL = false;
    // An empty password is not set at all, which leaves the connection with whatever it had when
    // it was created.
    if (!s.password.isEmpty()) {
        server->setPassword(s.password);
    }
    package->AddConnection(std::move(server));

    auto step = package->NewStep();
    step->Name = QStringLiteral("Copy Data from ") + F + QStringLiteral(" to ") + T +
                 QStringLiteral(" Step");
    step->Description = QStringLiteral("Copy Data from ") + F + QStringLiteral(" to ") +
                        QStringLiteral(" TMP_TMP_SQL  NR = ") + slot + QStringLiteral(" Step");
    step->ExecutionStatus = kStepWaiting;
    step->TaskName = QStringLiteral("Copy Data from ") + F + QStringLiteral(" to ") +
                     QStringLiteral(" TMP_TMP Task") + slot;
    step->CommitSuccess = false;
    step->RollbackFailure = false;
    step->ScriptLanguage = QStringLiteral("VBScript");
    step->AddGlobalVariables = true;
    step->RelativePriority = 3;
    step->CloseConnection = false;
    step->ExecuteInMainThread = true;
    step->IsPackageDSORowset = false;
    step->JoinTransactionIfPresent = false;
    step->DisableStep = false;
    // Kept because the step is moved away on the next line. The task below must carry exactly this
    // name, as the step refers to its task by name.
    const QString taskName = step->TaskName;
    package->AddStep(std::move(step));

    auto task = package->NewTask(QLatin1String(DataPumpTask::kClassName));
    // The cast holds only because NewTask was given the class name of DataPumpTask; with another
    // class name it would be invalid.
    auto* pump = static_cast<DataPumpTask*>(task->GetCustomTask());
    task->Name = taskName;
    pump->Name = taskName;
    pump->Description = QStringLiteral("Copy Data from ") + F + QStringLiteral(" to ") + T +
                        QStringLiteral(" Task");
    pump->SourceConnectionID = s.slot * 10 + 1;
    // For the flat file the source statement is the file's path, not a query.
    pump->SourceSQLStatement = F;
    pump->DestinationConnectionID = s.slot * 10 + 2;
    pump->DestinationObjectName = T;
    pump->ProgressRowCount = 1000;
    pump->MaximumErrorCount = 0;
    pump->FetchBufferSize = 1;
    pump->UseFastLoad = true;
    pump->InsertCommitSize = 0;
    pump->ExceptionFileColumnDelimiter = QStringLiteral("|");
    pump->ExceptionFileRowDelimiter = kPackageCrLf;
    pump->AllowIdentityInserts = false;
    pump->FirstRow = 0;
    pump->LastRow = 0;
    pump->FastLoadOptions = 2;

    auto copy = pump->NewTransformation(QStringLiteral("DTS.DataPumpTransformCopy"));
    copy->Name = QStringLiteral("DirectCopyXform");
    // Position of the next field, used as the ordinal on both sides. With the status and the
    // columns Code, Name and SyncStatus, Col001 goes to SyncStatus, Col002 to Code and Col003 to
    // Name; without the status, Col001 goes to Code and Col002 to Name.
    int i = 1;
    if (s.withSyncStatus) {
        addColumn(copy->SourceColumns, fieldName(1), 1, nullptr);
        addColumn(copy->DestinationColumns, QStringLiteral("SyncStatus"), 1, nullptr);
        i = 2;
    }
    for (const ServerRow& row : s.columns) {
        const QString name = row.value(QStringLiteral("name")).toString();
        // The status was paired above or is not in the file. Skipping it before the counter moves
        // keeps the following fields in step with their columns.
        if (name == QLatin1String("SyncStatus")) {
            continue;
        }
        addColumn(copy->SourceColumns, fieldName(i), i, &row);
        addColumn(copy->DestinationColumns, name, i, &row);
        ++i;
    }
    pump->AddTransformation(std::move(copy));
    package->AddTask(std::move(task));
    return package;
}

// The runner is shared by the whole process, so it applies to every later load until it is set
// again.
void setTextPackageRunnerForTesting(std::function<void(Package&)> runner) {
    packageRunner() = std::move(runner);
}

// The result tells how this load's step ended, while WasAnError covers the object's whole life:
// the flag is set by a failed column query or by OnError and is not cleared when a new load
// starts.
bool clsImportTxtWithDTS::StartCopyTxtFileToSQL(const QString& TMP_TMP_SQL,
                                                const QString& strTmpdbTxt,
                                                bool blnWithSyncStatus) {
    TMP_TMP = TMP_TMP_SQL;
    TextPackageSettings s;
    s.file = strTmpdbTxt;
    s.table = TMP_TMP_SQL;
    s.slot = glngCommId;
    s.withSyncStatus = blnWithSyncStatus;
    QString error;
    const std::unique_ptr<ServerSession> store = OpenStoreSession();
    // Without a session the query is not run and the error text stays empty, which is why a text
    // is supplied below.
    if (!store || !store->query(storeColumnsQuery(TMP_TMP_SQL), &s.columns, &error)) {
        const QString source = QStringLiteral("SQL Server");
        if (error.isEmpty()) {
            error = QStringLiteral("The SQL Server store is not open.");
        }
        ShowMessage(source + QStringLiteral(" - ") + error + QStringLiteral(" (") +
                        QString::number(kDefaultErrorNumber) + QLatin1Char(')'),
                    16);
        WriteLog(source + QStringLiteral(" - StartCopyTxtFileToSQL:") + kPackageCrLf + error +
                 QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QLatin1Char(')'));
        wasAnError_ = true;
        return false;
    }
    if (gcnnSQLServer) {
        s.storeConnectionString = gcnnSQLServer->ConnectionString();
    }
    // If the local database is closed, the query fails or no row is found, the password stays
    // empty and the load goes on; the builder then sets none.
    if (gcnnLocale && gcnnLocale->IsOpen()) {
        QSqlQuery password(gcnnLocale->Database());
        if (password.exec(QStringLiteral("SELECT prg_Pass FROM PRg_SQL WHERE prg_Pass <> ''")) &&
            password.next()) {
            // Stored scrambled, like the web password.
            s.password = EncodeDecodeText(password.value(0).toString(), false);
        }
    }
    const std::unique_ptr<Package> package = buildTextFilePackage(s);
    package->setEvents(this);
    if (packageRunner()) {
        packageRunner()(*package);
    } else {
        package->Execute();
    }
    bool result = true;
    // This is the one step the builder adds, and its result decides the outcome. A missing step
    // counts as a failure too, reported with an empty name and blank error details.
    const Step* step = package->StepItem(1);
    if (step == nullptr || step->ExecutionResult() == kStepFailed) {
        const ExecutionErrorInfo info = step ? step->GetExecutionErrorInfo() : ExecutionErrorInfo{};
        const QString message = (step ? step->Name : QString()) + QStringLiteral(" in the ") +
                                package->Description + QStringLiteral(" failed.") + kPackageCrLf +
                                QStringLiteral("Error code:") + QString::number(info.ErrorCode) +
                                kPackageCrLf + info.Source + kPackageCrLf + info.Description +
                                kPackageCrLf + info.IDofInterfaceWithError;
        ShowMessage(message, 16);
        WriteLog(message);
        result = false;
    }
    package->UnInitialize();
    return result;
}

void clsImportTxtWithDTS::OnStart(const QString&) {
    if (gblnTrace) {
        WriteLog(QStringLiteral("Start copy text file to temp table!"));
    }
}

void clsImportTxtWithDTS::OnFinish(const QString&) {
    if (gblnTrace) {
        WriteLog(QStringLiteral("End copy text file to temp table!"));
    }
}

// Called while the package runs, before StartCopyTxtFileToSQL looks at the step. It logs the error
// and sets the flag but leaves pbCancel as it came, so it does not ask for the run to be
// cancelled.
void clsImportTxtWithDTS::OnError(const QString&, long ErrorCode, const QString& Source,
                                  const QString& Description, const QString&, long, const QString&,
                                  bool&) {
    WriteLog(TranslateString(QStringLiteral("clsback"), QStringLiteral("vars"),
                             QStringLiteral("strmsg4"), QStringLiteral("Errore:")) +
             Source + QStringLiteral(" (") + QString::number(ErrorCode) + QStringLiteral(") ") +
             QLatin1Char(' ') + Description);
    wasAnError_ = true;
}
