/*
 * Creates the work table in the source database and fills it with the staged rows of a sync by
 * means of a DTS package. StartCopyAccesToSQL leads the run: it builds the statements from the
 * source's column types, makes and empties the table, pairs the staged columns with its columns,
 * then builds and runs the package and reads the result of its step. ServerWriteBackState carries
 * the names and statements from one stage to the next, so BuildWorkTablePackage needs a state that
 * the earlier stages have filled. Errors gather in its mblnWasAnError flag, which is raised by the
 * package events as well as by the main routine.
 */
#include "corvane/writeback/server_work_table.h"

#include <QSqlQuery>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/writeback/query_table.h"
#include "corvane/writeback/server_catalog_queries.h"
#include "corvane/writeback/server_messages.h"
#include "corvane/writeback/server_null_defaults.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/dts/data_pump_task.h"
#include "platform/jet/catalog.h"

using platform::dts::PumpColumn;

void WorkTablePackageEvents::OnStart(const QString&) {
    WriteLog(clsbackText("strmsg5", QStringLiteral("Copia il tabella Access sul server SQL")));
}

// Logs the error and raises the flag, but leaves the last argument as it came. Whether the copy
// failed is decided later, from the step's result.
void WorkTablePackageEvents::OnError(const QString& EventSource, long ErrorCode, const QString&,
                                     const QString& Description, const QString&, long,
                                     const QString&, bool&) {
    WriteLog(clsbackText("strmsg4", QStringLiteral("Errore:")) + EventSource +
             QStringLiteral(" (") + QString::number(ErrorCode) + QStringLiteral(") ") +
             QLatin1Char(' ') + Description);
    state_.mblnWasAnError = true;
}

// The path of the file store is filled in whichever store is used. For a server store without an
// open connection the connection string and the password stay empty.
SyncStoreLocation DefaultSyncStoreLocation() {
    SyncStoreLocation store;
    store.serverStore = gblnUseSQLServer;
    QString folder = GetAppPath();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) {
        folder += QLatin1Char('/');
    }
    store.localeFile = folder + QStringLiteral("Locale.mdb");
    if (store.serverStore && gcnnSQLServer) {
        store.storeConnectionString = gcnnSQLServer->ConnectionString();
        QSqlQuery password(gcnnLocale->Database());
        // When the query fails or finds no row, storePassword stays empty, and the package then
        // sets no password of its own on the source connection.
        if (password.exec(QStringLiteral("SELECT prg_Pass FROM PRg_SQL WHERE prg_Pass <> ''")) &&
            password.next()) {
            // Stored scrambled, like the web password.
            store.storePassword = EncodeDecodeText(password.value(0).toString(), false);
        }
    }
    return store;
}

namespace {

// Both sides of the copy use this same description for the two bookkeeping columns, so their type,
// size and nullability agree.
PumpColumn bookkeeping(const QString& name, int ordinal, int size) {
    PumpColumn c{name, ordinal};
    c.Size = size;
    c.DataType = platform::ado::adChar;
    c.Nullable = false;
    return c;
}

}  // namespace

// Builds the column-to-column copy that the data pump carries out. Each staged column is looked up
// by name among the work table's columns, which supply size, precision, scale and nullability. It
// throws when the work table lacks a staged column, when the map has no source name for it, or
// when the source table has no such column.
std::unique_ptr<platform::dts::Transformation> oCustomTask1_Trans_Sub1(
    const ServerSync& sync, const QList<PumpColumn>& staged, const QList<ServerRow>& workTable,
    const SourceFieldTypes& types) {
    auto copy = platform::dts::CreateTransformation(
        QString::fromLatin1(platform::dts::CopyTransformation::kClassName));
    copy->Name = QStringLiteral("DirectCopyXform");
    copy->TransformFlags = 63;
    copy->ForceSourceBlobsBuffered = 0;
    copy->ForceBlobsInMemory = false;
    copy->InMemoryBlobSize = 1048576;
    // The two bookkeeping columns take ordinals 1 and 2 wherever they stand in the staged table.
    // The loop below skips them so that they are not added twice, and gives the first other column
    // ordinal 3.
    copy->SourceColumns.Add(bookkeeping(QStringLiteral("SyncDove"), 1, 3));
    copy->SourceColumns.Add(bookkeeping(QStringLiteral("SyncStatus"), 2, 1));
    copy->DestinationColumns.Add(bookkeeping(QStringLiteral("SyncDove"), 1, 3));
    copy->DestinationColumns.Add(bookkeeping(QStringLiteral("SyncStatus"), 2, 1));
    // Both lists go in the staged table's order and pair by name: the server lists the
    // work table's columns by name, and a copy by position would put values in the wrong
    // columns.
    int ordinal = 2;
    for (const PumpColumn& column : staged) {
        if (isBookkeepingColumn(column.Name)) {
            continue;
        }
        const ServerRow* row = nullptr;
        for (const ServerRow& r : workTable) {
            if (r.value(QStringLiteral("name"))
                    .toString()
                    .compare(column.Name, Qt::CaseInsensitive) == 0) {
                row = &r;
            }
        }
        if (row == nullptr) {
            throw CorvaneError(
                3265, QStringLiteral("clsBack"),
                QStringLiteral("The work table has no column ") + column.Name + QLatin1Char('.'));
        }
        ++ordinal;
        PumpColumn source = column;
        source.Ordinal = ordinal;
        PumpColumn destination{row->value(QStringLiteral("name")).toString(), ordinal};
        destination.Size = row->value(QStringLiteral("length")).toInt();
        // The work table bears the web names while the types are listed by source name, hence the
        // step through sourceOf.
        destination.DataType = sourceFieldType(types, sync.sourceOf(destination.Name)).type;
        destination.Precision = row->value(QStringLiteral("xprec")).toInt();
        destination.NumericScale = row->value(QStringLiteral("xscale")).toInt();
        destination.Nullable = row->value(QStringLiteral("IsNullable")).toInt() == 1;
        // A destination that refuses nulls makes the source column count as not nullable too, so
        // that the pair agrees.
        if (!destination.Nullable) {
            source.Nullable = false;
        }
        copy->SourceColumns.Add(source);
        copy->DestinationColumns.Add(destination);
    }
    return copy;
}

// Assembles the package without running it: two connections, one step and one data-pump task. The
// parts find each other by value, so the connection IDs 1 and 2 must match those given to the
// pump, and the step's TaskName must equal the task's Name. `copy` may be null, in which case the
// pump gets no transformation.
std::unique_ptr<platform::dts::Package> BuildWorkTablePackage(
    const ServerWriteBackState& state, const SyncStoreLocation& store,
    std::unique_ptr<platform::dts::Transformation> copy) {
    auto package = std::make_unique<platform::dts::Package>();
    package->Name = QStringLiteral("DTSPackage");
    package->Description = QStringLiteral("DTS package description");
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

    // Either kind of store becomes connection 1, so the pump below is set up in the same way for
    // both.
    if (!store.serverStore) {
        auto from = package->NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        from->setDataSource(store.localeFile);
        from->Properties().Item(QStringLiteral("Mode")).Value = 1;
        from->Name = QStringLiteral("Connection 1");
        from->ID = 1;
        from->Reusable = true;
        from->ConnectImmediate = false;
        from->ConnectionTimeout = 60;
        from->UseTrustedConnection = false;
        from->UseDSL = false;
        package->AddConnection(std::move(from));
    } else {
        auto from = package->NewConnection(QStringLiteral("SQLOLEDB"));
        from->Name = QStringLiteral("Connection 1");
        from->ID = 1;
        from->Reusable = true;
        from->ConnectImmediate = false;
        from->CopyPropertiesFrom(
            platform::ado::ConnectionString::parse(store.storeConnectionString));
        // Set after the properties are copied from the connection string, so that a stored
        // password has the last word.
        if (!store.storePassword.isEmpty()) {
            from->setPassword(store.storePassword);
        }
        package->AddConnection(std::move(from));
    }

    auto to = package->NewConnection(QStringLiteral("SQLOLEDB"));
    to->Properties().Item(QStringLiteral("Persist Security Info")).Value = true;
    to->setUserID(state.mstrUser);
    to->setCatalog(state.mstrDatabase);
    to->setDataSource(state.mstrServer);
    to->Properties().Item(QStringLiteral("Application Name")).Value =
        QStringLiteral("DTS  Import/Export Wizard");
    to->Name = QStringLiteral("Connection 2");
    to->ID = 2;
    to->Reusable = true;
    to->ConnectImmediate = false;
    to->ConnectionTimeout = 60;
    to->UseTrustedConnection = false;
    to->UseDSL = false;
    // A password made only of blanks counts as none; any other is passed on with its blanks kept.
    if (!state.mstrPassword.trimmed().isEmpty()) {
        to->setPassword(state.mstrPassword);
    }
    package->AddConnection(std::move(to));

    // For the staged table Sync_Art, server SRV and database Shop this gives "Copy Data from
    // Sync_Art to SRV.Shop", to which " Step" and " Task" are added.
    const QString names = QStringLiteral("Copy Data from ") + state.mstrCopySource +
                          QStringLiteral(" to ") + state.mstrServer + QLatin1Char('.') +
                          state.mstrDatabase;
    auto step = package->NewStep();
    step->Name = names + QStringLiteral(" Step");
    step->Description = step->Name;
    step->ExecutionStatus = 1;
    step->TaskName = names + QStringLiteral(" Task");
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
    package->AddStep(std::move(step));

    // The data-pump task.
    auto task = package->NewTask(QString::fromLatin1(platform::dts::DataPumpTask::kClassName));
    task->Name = names + QStringLiteral(" Task");
    task->Description = task->Name;
    // The cast relies on the task having been created just above under DataPumpTask's own class
    // name. The task keeps the object; this pointer only serves to fill it in.
    auto* pump = static_cast<platform::dts::DataPumpTask*>(task->GetCustomTask());
    pump->Name = task->Name;
    pump->Description = task->Name;
    pump->SourceConnectionID = 1;
    pump->SourceSQLStatement = state.mstrCopySelect;
    pump->DestinationConnectionID = 2;
    // The brackets are added here, so TMP_TMP has to hold the bare name of the work table.
    pump->DestinationObjectName = QLatin1Char('[') + state.TMP_TMP + QLatin1Char(']');
    pump->ProgressRowCount = 1000;
    pump->MaximumErrorCount = 0;
    pump->FetchBufferSize = 1;
    pump->UseFastLoad = true;
    pump->InsertCommitSize = 0;
    pump->ExceptionFileColumnDelimiter = QStringLiteral("|");
    pump->ExceptionFileRowDelimiter = QStringLiteral("\r\n");
    pump->AllowIdentityInserts = false;
    pump->FirstRow = 0;
    pump->LastRow = 0;
    pump->FastLoadOptions = 2;
    if (copy) {
        pump->AddTransformation(std::move(copy));
    }
    package->AddTask(std::move(task));
    return package;
}

namespace {

// The staged table's columns as the store describes them.
QList<PumpColumn> stagedColumns(const ServerWriteBackState& state, const SyncStoreLocation& store) {
    // Both branches yield the same kind of list, one from the Jet catalog and one from the
    // server's column query. Ordinals stay 0 because the transformation numbers the columns
    // itself; precision and scale are filled only for a server store.
    QList<PumpColumn> out;
    QString error;
    if (!store.serverStore) {
        const auto table =
            platform::jet::describeTable(gcnnLocale->Database(), state.mstrCopySource, &error);
        if (!table) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        for (const platform::jet::Column& c : table->columns) {
            PumpColumn column{c.name, 0};
            column.DataType = c.type.adoType;
            column.Size = c.type.definedSize;
            column.Nullable = c.nullable;
            out.append(column);
        }
        return out;
    }
    platform::ado::Recordset rows;
    if (!gcnnSQLServer || !rows.Open(ServerColumnQuery(state.mstrCopySource), *gcnnSQLServer)) {
        throw CorvaneError(QStringLiteral("clsBack"), rows.LastError());
    }
    for (; !rows.Eof(); rows.MoveNext()) {
        PumpColumn column{rows.Value(QStringLiteral("name")).toString(), 0};
        column.Size = rows.Value(QStringLiteral("length")).toInt();
        column.DataType =
            static_cast<platform::ado::DataType>(rows.Value(QStringLiteral("xtype")).toInt());
        column.Precision = rows.Value(QStringLiteral("xprec")).toInt();
        column.NumericScale = rows.Value(QStringLiteral("xscale")).toInt();
        column.Nullable = rows.Value(QStringLiteral("IsNullable")).toInt() == 1;
        out.append(column);
    }
    return out;
}

SourceFieldTypes sourceTypes(ServerSession& session, const QString& sql) {
    QList<ServerColumnType> columns;
    QString error;
    if (!session.describe(sql, &columns, &error)) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    SourceFieldTypes types;
    for (const ServerColumnType& c : columns) {
        // The lower-case key lets a column be found whatever letter case the map or the server
        // uses for it. Two names that differ only in case would share one entry, and the later one
        // would stay.
        types.insert(c.name.toLower(), SourceFieldType{c.type, c.definedSize});
    }
    return types;
}

}  // namespace

// Returns whether the package's step went through, which is less than a run without errors: a
// failed column pairing or an error event raises mblnWasAnError while the result can still be
// true. A caller has to look at both. The connection values in `state` must be set beforehand, and
// `workTable` must be a plain name, since it goes into the statements without brackets.
bool StartCopyAccesToSQL(const ServerSync& sync, ServerWriteBackState& state,
                         const QString& workTable, const WorkTableCopyServices& services) {
    try {
        state.TMP_TMP = workTable;
        state.mstrCopySource = QStringLiteral("Sync_") + sync.id;
        // A manual run reads its rows from another staging table. The brackets go because the name
        // is also used to look the table up in the store's catalog.
        if (state.mblnManual) {
            state.mstrCopySource = TMP_TABLE_BACK;
            state.mstrCopySource.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        }
        state.strTableName = GetTableFromQuery(sync.query);

        // This one session serves the type queries, the making of the work table and the reading
        // of its columns. The preparation of the staged rows receives the factory instead.
        const std::unique_ptr<ServerSession> source = services.sessions();
        QString error;
        if (!source->open(state.mstrConnection, state.mstrUser, state.mstrPassword, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        // Caught here and not by the outer handler, so that a failure to build the statements is
        // reported under its own name and then ends in the branch for a work table that cannot be
        // made.
        try {
            const WorkTableStatements statements = ReturnSelect(
                sync, state, sourceTypes(*source, SourceTypesQuery(SourceTableReference(sync))));
            state.mstrCopySelect = statements.copySelect;
            state.mstrCreateWorkTable = statements.createWorkTable;
        } catch (const CorvaneError& e) {
            ShowMessage(e.source + QStringLiteral(" - ReturnSelect\r\n") + e.description +
                        QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
            WriteLog(e.source + QStringLiteral(" - clsBack:ReturnSelect:\r\n") + e.description +
                     QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
            // Without this, a statement left in `state` by an earlier call would be run in place
            // of the one that could not be built.
            state.mstrCreateWorkTable.clear();
        }

        // The drop may fail simply because no work table is there yet, so its result does not
        // matter. Its message goes to a separate string to keep it out of `error`, which is logged
        // if the creation fails.
        QString ignored;
        source->execute(QStringLiteral("drop table ") + workTable, nullptr, &ignored);
        // A work table that cannot be made is reported as it is: the source database's own
        // options are the customer's, never changed from here.
        if (state.mstrCreateWorkTable.isEmpty() ||
            !source->execute(state.mstrCreateWorkTable, nullptr, &error)) {
            // This path writes to the log only, with no message or mail. When the statement is
            // empty nothing was sent to the server, so `error` has no text and the reason stands
            // in the ReturnSelect entry before it.
            WriteLog(QStringLiteral("clsBack - StartCopyAccesToSQL: I cannot create temporary "
                                    "table \r\n") +
                     error + QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                     QLatin1Char(')'));
            WriteLog(QStringLiteral("Create statement :") + state.mstrCreateWorkTable);
            state.mblnWasAnError = true;
            return false;
        }
        // A failure here ends the run, because the row that came along with the creation would
        // otherwise stay among the staged rows and be taken for one of them.
        if (!source->execute(QStringLiteral("Delete  from ") + workTable, nullptr, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        // Has its place before the package runs, which reads the staged rows as this call leaves
        // them.
        TransformDataToCanCopiedIntoSQLServer(sync, state, services.sessions);

        QList<ServerRow> workColumns;
        // Asked only after the table was created, so the sizes and nullability are those of the
        // table the pump will write to.
        if (!source->query(ServerColumnQuery(workTable), &workColumns, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        std::unique_ptr<platform::dts::Transformation> copy;
        // When the pairing fails, `copy` stays null and the run goes on: the package is still
        // built and executed, and the raised flag is what tells of the failure.
        try {
            copy = oCustomTask1_Trans_Sub1(sync, stagedColumns(state, services.store), workColumns,
                                           sourceTypes(*source, QStringLiteral("Select * from ") +
                                                                    SourceTableReference(sync)));
        } catch (const CorvaneError& e) {
            ShowMessage(e.source + QStringLiteral(" - ") + e.description + QStringLiteral(" (") +
                        QString::number(e.number) + QLatin1Char(')'));
            WriteLog(ErrorLine(e.source, QStringLiteral("clsback: oCustomTask1_Trans_Sub1:"),
                               e.description, e.number));
            state.mblnWasAnError = true;
        }
        const std::unique_ptr<platform::dts::Package> package =
            BuildWorkTablePackage(state, services.store, std::move(copy));
        // The handler lives on the stack and writes into `state`, so it has to stay in scope until
        // the package has finished.
        WorkTablePackageEvents events(state);
        package->setEvents(&events);
        // A runner that is passed in replaces Execute altogether. It must leave a result on the
        // package's step, because the outcome is read from there.
        if (services.runPackage) {
            services.runPackage(*package);
        } else {
            package->Execute();
        }
        bool copied = true;
        // The package is built with FailOnError off, so the step itself is asked how it went. A
        // missing step counts as failed, and the message is then made from an empty name and a
        // default error record.
        const platform::dts::Step* step = package->StepItem(1);
        if (step == nullptr || step->ExecutionResult() == platform::dts::kStepFailed) {
            const platform::dts::ExecutionErrorInfo info =
                step ? step->GetExecutionErrorInfo() : platform::dts::ExecutionErrorInfo{};
            const QString text = (step ? step->Name : QString()) + QStringLiteral(" in the ") +
                                 package->Description + QStringLiteral(" failed.\r\nError code:") +
                                 QString::number(info.ErrorCode) + QStringLiteral("\r\n") +
                                 info.Source + QStringLiteral("\r\n") + info.Description +
                                 QStringLiteral("\r\n") + info.IDofInterfaceWithError;
            ShowMessage(text);
            WriteLog(text, true);
            state.mblnWasAnError = true;
            if (gblnMailOnSyncError && services.mail) {
                services.mail(text);
            }
            // Noted in a variable instead of returned at once, so that UnInitialize still runs
            // after a failed step.
            copied = false;
        }
        package->UnInitialize();
        return copied;
    } catch (const CorvaneError& e) {
        // Takes the errors that leave no point in going on, such as a session that does not open
        // or a work table that cannot be emptied or described. The mail carries the shell's log
        // text as well, so it is put together after the error has been logged.
        ShowMessage(e.source + QStringLiteral(" - ") + e.description + QStringLiteral(" (") +
                    QString::number(e.number) + QLatin1Char(')'));
        WriteLog(e.source + QStringLiteral(" - StartCopyAccesToSQL:\r\n") + e.description +
                 QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
        if (gblnMailOnSyncError && services.mail) {
            services.mail(e.source + QStringLiteral(" - ") + e.description +
                          QStringLiteral("\r\n") + shellUi().logText());
        }
        state.mblnWasAnError = true;
        return false;
    }
}
