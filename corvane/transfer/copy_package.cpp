/*
 * Copies rows of one side into a table of the work database by building and running a package of
 * one data pump task and one step. BuildCopyPackage describes the work, and RunCopyPackage lends
 * the package the open work connection, executes it and judges the outcome by its step. The entry
 * points differ in how the target table is prepared: made anew, emptied, or left to the caller.
 * When rows are picked by conditions, CopyRows runs a whole package for each condition, all adding
 * to the same target.
 */
#include "corvane/transfer/copy_package.h"

#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/script_transformation.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/provider_mapping.h"
#include "platform/dts/data_pump_task.h"
#include "platform/dts/transformation.h"

using namespace platform::dts;

namespace {

// These numbers tie three places together: the IDs of the package's connections, the pump's source
// and destination, and the connections lent before the run. A change in one place must reach the
// others.
constexpr int kSideConnection = 1;
constexpr int kLocalConnection = 2;

// An ODBC data source's string as the data-source editor writes it names the source in
// ODBC's own words (DSN=, Driver=, Database=), for which a package connection has no
// property: they travel in "Extended Properties", whose ODBC string the provider passes
// on, instead of being dropped and leaving a connection that names no data source.
platform::ado::ConnectionString WithOdbcWordsCarried(const platform::ado::ConnectionString& parsed,
                                                     const platform::dts::PackageConnection& to) {
    if (platform::ado::providerFamily(parsed) != platform::ado::ProviderFamily::Odbc) {
        return parsed;
    }
    // Changes go to a copy because the loop below walks the properties of `parsed` while it
    // removes them here.
    platform::ado::ConnectionString carried = parsed;
    // Starts from the ODBC words already in "Extended Properties", so that writing the property
    // back below does not lose them.
    platform::ado::ConnectionString odbc =
        platform::ado::ConnectionString::parse(parsed.value(QStringLiteral("Extended Properties")));
    // With "Provider=MSDASQL;DSN=Sales" and no DSN property on the connection, DSN leaves the top
    // level and the result carries DSN=Sales inside "Extended Properties". Provider stays where it
    // is, as do the words the connection has a property for.
    for (const platform::ado::ConnectionProperty& p : parsed.properties()) {
        if (p.key.compare(u"Provider", Qt::CaseInsensitive) != 0 &&
            to.Properties().Find(p.key) == nullptr) {
            odbc.set(p.key, p.value);
            carried.remove(p.key);
        }
    }
    if (!odbc.properties().isEmpty()) {
        carried.set(QStringLiteral("Extended Properties"), odbc.toOdbcString());
    }
    return carried;
}

}  // namespace

std::unique_ptr<PackageConnection> PackageConnectionFor(const Package& package,
                                                        const clsConnections& connection, int id) {
    const auto parsed = platform::ado::ConnectionString::parse(connection.strConnect);
    QString provider = parsed.value(QStringLiteral("Provider"));
    // A string without a provider means ODBC, as it does in ADO itself, whose default provider is
    // MSDASQL.
    if (provider.isEmpty()) {
        provider = QStringLiteral("MSDASQL");
    }
    auto result = package.NewConnection(provider);
    result->ID = id;
    result->Name = QStringLiteral("Connection ") + QString::number(id);
    // The connection has to exist by now, since its own property list decides which words are
    // carried as ODBC ones.
    result->CopyPropertiesFrom(WithOdbcWordsCarried(parsed, *result));
    // Comes after the copied properties so that the stored user and password win over those in the
    // string. With no stored user the string's own stay, and the stored password is not used.
    if (!connection.strUser.isEmpty()) {
        result->setUserID(connection.strUser);
        result->setPassword(connection.strPass);
    }
    return result;
}

void AddPackageGlobalVariables(Package& package, clsGeneralData& profile) {
    // The names follow the profile's sides, not the direction of the copy: cnn_dest is the
    // destination even when the package reads the source.
    GlobalVariables& variables = package.Variables();
    variables.AddGlobalVariable(QStringLiteral("cnn_dest"), profile.conD.strConnect);
    variables.AddGlobalVariable(QStringLiteral("cnn_user_dest"), profile.conD.strUser);
    variables.AddGlobalVariable(QStringLiteral("cnn_passw_dest"), profile.conD.strPass);
    variables.AddGlobalVariable(QStringLiteral("cnn_source"), profile.conS.strConnect);
    variables.AddGlobalVariable(QStringLiteral("cnn_user_source"), profile.conS.strUser);
    variables.AddGlobalVariable(QStringLiteral("cnn_passw_source"), profile.conS.strPass);
    // This names the work database's file. A connection opened from it is separate from the lent
    // one and does not see that connection's temporary tables.
    variables.AddGlobalVariable(QStringLiteral("cnn_local"),
                                QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                    profile.WorkDatabasePath());
}

std::unique_ptr<Package> BuildCopyPackage(clsGeneralData& profile, int side,
                                          const QString& condition, const QString& into) {
    // The text brings its own leading blank because it is joined straight to the end of a
    // statement. An empty condition gives no WHERE at all.
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    // Any number but 0 means the destination, here and in the entry points below.
    const bool fromDestination = side != 0;
    const clsConnections& connection = fromDestination ? profile.conD : profile.conS;
    const QString fresh =
        into.isEmpty() ? QString::fromLatin1(fromDestination ? kTblDestTmp : kTblSourceTmp) : into;
    auto package = std::make_unique<Package>();
    package->Name =
        QStringLiteral("DTS - ") + profile.ProfileName() + QStringLiteral(" - ") + fresh;
    package->Description = QStringLiteral("Copy data from table source to table ") + fresh;
    // Each step's outcome is kept beside the program, where the operator looks for it.
    package->LogFileName = GetAppPath() + QStringLiteral("/DTSLog.txt");
    package->FailOnError = true;
    AddPackageGlobalVariables(*package, profile);
    package->AddConnection(PackageConnectionFor(*package, connection, kSideConnection));
    auto local = package->NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    local->ID = kLocalConnection;
    local->Name = QStringLiteral("Local");
    local->setDataSource(profile.WorkDatabasePath());
    package->AddConnection(std::move(local));

    auto task = package->NewTask(QString::fromLatin1(DataPumpTask::kClassName));
    // The step finds its task by this name, so the same text is built again for its TaskName
    // below.
    task->Name = QStringLiteral("Copy_") + profile.TMP;
    // The cast holds because the task was just made with the data pump's class name. The task
    // keeps ownership; `pump` is only used until the task is handed to the package.
    auto* pump = static_cast<DataPumpTask*>(task->GetCustomTask());
    pump->SourceConnectionID = kSideConnection;
    pump->DestinationConnectionID = kLocalConnection;
    pump->DestinationObjectName = QLatin1Char('[') + fresh + QLatin1Char(']');
    pump->DoubleDigitsColumns = profile.DigitColumns;
    const QString table =
        QuotedName(connection, fromDestination ? profile.strTableDest : profile.strTableSource);
    // With transformations towards the destination, the row goes through the profile's
    // script, whose functions may read any column of the source table; otherwise each
    // field is copied as it is.
    if (!fromDestination && profile.HasScripts(true)) {
        auto script = std::make_unique<ScriptTransformation>();
        script->Name = QStringLiteral("Script");
        profile.AllScripts(true, script->Text);
        for (const TransferField& field : profile.obFields) {
            // Keys are listed under their source names, so a key field with no source column is
            // left out.
            if (field.blnKey && !field.strFieldSource.isEmpty()) {
                script->KeyColumns << field.strFieldSource;
            }
        }
        int ordinal = 0;
        for (const TransferField& field : profile.obFields) {
            // Every field is listed here, even one without a source column, since a script can
            // compute its value; the plain copy below has to skip such a field.
            script->DestinationColumns.AddColumn(field.strFieldDest, ++ordinal);
        }
        pump->SourceSQLStatement = profile.SelectSource(0) + where;
        pump->AddTransformation(std::move(script));
    } else {
        auto copy = pump->NewTransformation(QString::fromLatin1(CopyTransformation::kClassName));
        copy->Name = QStringLiteral("Copy");
        QStringList selected;
        // Counts only the fields really copied, which keeps the select list and both column lists
        // in step. Source names Id, blank and Price give Id position 1 and Price position 2, with
        // no gap.
        int ordinal = 0;
        for (const TransferField& field : profile.obFields) {
            const QString& column = fromDestination ? field.strFieldDest : field.strFieldSource;
            if (column.isEmpty()) {
                continue;
            }
            ++ordinal;
            // Quoted for the statement only; the transformation's column lists take the bare
            // names.
            selected << QuotedName(connection, column);
            copy->SourceColumns.AddColumn(column, ordinal);
            copy->DestinationColumns.AddColumn(field.strFieldDest, ordinal);
        }
        // A source of several joined tables or of a query is read through its own
        // statement; a single table only for the mapped columns.
        pump->SourceSQLStatement = !fromDestination && profile.OneMany() != 0
                                       ? profile.SelectSource(0)
                                       : QStringLiteral("SELECT ") +
                                             selected.join(QStringLiteral(", ")) +
                                             QStringLiteral(" FROM ") + table + where;
        pump->AddTransformation(std::move(copy));
    }
    package->AddTask(std::move(task));

    // RunCopyPackage looks at step 1 alone, so the failure of a further step would go unnoticed
    // there.
    auto step = package->NewStep();
    step->Name = QStringLiteral("Step 1");
    step->TaskName = QStringLiteral("Copy_") + profile.TMP;
    package->AddStep(std::move(step));
    return package;
}

// For a copy into table X the first line reads "Step 1 in the Copy data from table source to table
// X failed."
QString StepFailedText(const Package& package, const Step& step) {
    const ExecutionErrorInfo& info = step.GetExecutionErrorInfo();
    return step.Name + QStringLiteral(" in the ") + package.Description +
           QStringLiteral(" failed.\r\nError code:") + QString::number(info.ErrorCode) +
           QStringLiteral("\r\n") + info.Source + QStringLiteral("\r\n") + info.Description;
}

namespace {

// Runs the copy package of the side into its fresh copy, or into `into` (only the rows
// `condition` picks, when given), reading the side through `sideConnection` when given.
bool RunCopyPackage(clsGeneralData& profile, int side, platform::ado::Connection& local,
                    const QString& condition = {}, const QString& into = {},
                    platform::ado::Connection* sideConnection = nullptr) {
    auto package = BuildCopyPackage(profile, side, condition, into);
    // The copy writes into the work connection's own temporary table.
    package->LendConnection(kLocalConnection, local);
    // Without a lent connection the package opens its own from the profile's stored data, and so
    // sees only what that separate connection can see.
    if (sideConnection != nullptr) {
        package->LendConnection(kSideConnection, *sideConnection);
    }
    package->Execute();
    package->UnInitialize();
    const Step* step = package->StepItem(1);
    if (step->ExecutionResult() != kStepSucceeded) {
        // A reference into the package's step, valid because `package` lives until the function
        // returns.
        const ExecutionErrorInfo& info = step->GetExecutionErrorInfo();
        const QString failed =
            StepFailedText(*package, *step) + QStringLiteral("\r\n") + info.IDofInterfaceWithError;
        ShowMessage(failed, 16);
        WriteLog(failed, true);
        WriteLog(info.Source + QStringLiteral(" - StartCopySourceToDestination:\r\n") +
                 info.Description + QStringLiteral(" (") + QString::number(info.ErrorCode) +
                 QLatin1Char(')'));
        return false;
    }
    return true;
}

}  // namespace

bool StartCopySourceToDestination(clsGeneralData& profile, int side) {
    QString error;
    platform::ado::Connection* local = profile.cnnLocal(&error);
    const QString fresh = QString::fromLatin1(side != 0 ? kTblDestTmp : kTblSourceTmp);
    // The table must exist before the pump writes to it. A failure up to here is only logged; a
    // failed copy is logged and shown by RunCopyPackage.
    if (local == nullptr || !CreateFreshCopy(*local, fresh, &error)) {
        WriteLog(QStringLiteral("StartCopySourceToDestination:\r\n") + error);
        return false;
    }
    return RunCopyPackage(profile, side, *local);
}

namespace {

// The copy of the rows one of `rows` picks (nullopt: every row), as RunCopyPackage.
bool CopyRows(clsGeneralData& profile, int side, platform::ado::Connection& local,
              const std::optional<QStringList>& rows, const QString& into = {},
              platform::ado::Connection* sideConnection = nullptr) {
    // No list and an empty list are different: nullopt copies the whole side, while an empty list
    // runs no package and still succeeds.
    if (!rows) {
        return RunCopyPackage(profile, side, local, {}, into, sideConnection);
    }
    // Each condition adds its rows to those already copied. If the second of three fails, the
    // first one's rows stay in the table and the third is not run. Nothing here removes
    // duplicates, so the conditions should not overlap.
    for (const QString& condition : *rows) {
        if (!RunCopyPackage(profile, side, local, condition, into, sideConnection)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Needs the fresh copy to exist already on this same work connection, as
// StartCopySourceToDestination leaves it; the "temp." prefix reaches only that connection's own
// tables. With an empty list of rows the copy ends up empty and the result is true.
bool ReadSideAgain(clsGeneralData& profile, int side, const std::optional<QStringList>& rows) {
    QString error;
    platform::ado::Connection* local = profile.cnnLocal(&error);
    const QString fresh = QString::fromLatin1(side != 0 ? kTblDestTmp : kTblSourceTmp);
    // The fresh copy of this run is emptied, not made again: dropping a table waits for no
    // statement of the connection to be open.
    if (local == nullptr ||
        !local->Execute(QStringLiteral("DELETE FROM temp.[") + fresh + QLatin1Char(']'))) {
        WriteLog(QStringLiteral("StartCopySourceToDestination:\r\n") +
                 (local == nullptr ? error : local->LastError()));
        return false;
    }
    return CopyRows(profile, side, *local, rows);
}

// `into` is neither made nor emptied here: the caller prepares it on the work connection, and rows
// already in it stay. The side's connection is only borrowed for the call.
bool CopySideRowsInto(clsGeneralData& profile, int side, platform::ado::Connection& sideConnection,
                      const QString& into, const std::optional<QStringList>& rows) {
    QString error;
    platform::ado::Connection* local = profile.cnnLocal(&error);
    if (local == nullptr) {
        WriteLog(QStringLiteral("StartCopySourceToDestination:\r\n") + error);
        return false;
    }
    return CopyRows(profile, side, *local, rows, into, &sideConnection);
}
