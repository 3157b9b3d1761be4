/*
 * Carries the marked changes of a run to one side, choosing the way by the kind of database. The
 * set-based way stages the rows in a work table on the side, then applies them with statements for
 * all rows in one transaction; when a statement is refused it rolls back and sends the staged rows
 * one by one. The other way sends row by row from the start, out of a local work database. Both
 * row-by-row routes meet in sendRows, and copies into a work table go through copyRows. The
 * members error_, fileIntegers_ and localFixes_ carry state between these steps.
 */
#include "corvane/transfer/send_changes.h"

#include <QSqlDatabase>

#include "corvane/shared/errors.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/copy_package.h"
#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/file_integers.h"
#include "corvane/transfer/row_send.h"
#include "corvane/transfer/send_note.h"
#include "corvane/transfer/send_side.h"
#include "corvane/transfer/send_statements.h"
#include "corvane/transfer/transfer_profile.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"

namespace {

const QString kChangedColumns = QLatin1Char('[') + QLatin1String(kChangedColumnsName) + u']';

const char* Label(bool toDestination) {
    return toDestination ? "SynchronizeToDestination:" : "SynchronizeToSource:";
}

// The send's failure: shown (not in unattended runs) and logged.
bool Failed(const QString& label, const QString& why) {
    // Returns false in all cases, so that callers can report and leave with a single return
    // statement.
    const QString text = label + QStringLiteral("\r\n") + why;
    ShowMessage(text, 16);
    WriteLog(text, true);
    return false;
}

// The declared types of a file database's table, by column name (letter case ignored).
QStringList DeclaredTypes(ServerSession& session, const SetBasedTarget& t, QString* error) {
    QList<ServerRow> rows;
    QString table = t.table;
    // The table name stands inside a quoted SQL text, so its quotes are doubled: O'Hara becomes
    // O''Hara.
    table.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!session.query(QStringLiteral("SELECT name, type FROM pragma_table_info('") + table +
                           QStringLiteral("')"),
                       &rows, error)) {
        return {};
    }
    if (rows.isEmpty()) {
        *error = QStringLiteral("no such table: ") + t.table;
        return {};
    }
    QStringList types;
    for (const QString& column : t.columns) {
        QString type;
        for (const ServerRow& row : rows) {
            if (row.value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) ==
                0) {
                type = row.value(QStringLiteral("type")).toString();
            }
        }
        // One type is added per target column, empty when the table does not list it, so that
        // types[i] always belongs to t.columns[i]. CreateTableStatement pairs the two lists by
        // position.
        types << type;
    }
    return types;
}

// Whether the staged rows to write hold, in one of `columns` (the real table's columns of
// integer affinity), a number past a file's integers. One pass over the work table, which
// finds nothing in the ordinary send.
bool MayHoldBeyondFileIntegers(ServerSession& session, const SetBasedTarget& t,
                               const QStringList& columns, QString* error) {
    // Without integer columns there is nothing to test, and the condition below would be an empty
    // pair of brackets.
    if (columns.isEmpty()) {
        return false;
    }
    QStringList conditions;
    for (const QString& column : columns) {
        conditions << BeyondFileIntegersCondition(t.q(t.work) + QLatin1Char('.') + t.q(column));
    }
    QList<ServerRow> rows;
    // False means either no such number or a failed query, so the caller must look at the error
    // text before trusting the answer. Rows marked 'D' are left out, since a delete stores no
    // values.
    return session.query(QStringLiteral("SELECT 1 FROM ") + t.q(t.work) +
                             QStringLiteral(" WHERE SyncStatus IN ('A', 'U') AND (") +
                             conditions.join(QStringLiteral(" OR ")) + QStringLiteral(") LIMIT 1"),
                         &rows, error) &&
           !rows.isEmpty();
}

}  // namespace

bool clsSendData::SynchronizeToDestination(int& intOptions) {
    return setBased(true, intOptions);
}

bool clsSendData::SynchronizeToSource() {
    // Options of zero make copyRows take the script for the way back instead of building one from
    // the column lists.
    return setBased(false, 0);
}

// Stages the rows, then applies them in one transaction. Until BeginSend nothing but the work
// table has been prepared for them, so the earlier exits need no rollback; after it, a refused
// statement or a failure to record the delivered values rolls back before leaving.
bool clsSendData::setBased(bool toDestination, int intOptions) {
    const QString label = QString::fromLatin1(Label(toDestination));
    SendSide side;
    QString error;
    if (!DescribeSide(*Profile, toDestination, side, &error)) {
        return Failed(label, error);
    }
    const clsConnections& c = *side.connection;
    const SendDialect dialect = DialectOf(c.strType);
    SetBasedTarget target;
    target.left = c.strLsep;
    target.right = c.strRSep;
    target.table = side.table;
    target.work = Profile->TMP;
    target.columns = side.columns;
    target.keys = side.keys;
    target.existingNewRow = side.overwrittenOnConflict ? QStringLiteral("U") : QStringLiteral("V");
    // Must agree with the last argument of copyRows and with kChangedColumns in sendStagedRows,
    // which also depend on the file database: the names of changed columns are staged and read
    // back for that dialect alone.
    if (dialect == SendDialect::FileDatabase) {
        target.changeNames = side.changeNames;
    }

    std::unique_ptr<ServerSession> session = Services.sessions();
    if (!session->open(c.strConnect, c.strUser, c.strPass, &error)) {
        return Failed(label,
                      platform::ado::maskPasswords(c.strConnect) + QStringLiteral(": ") + error);
    }
    // The failure has already been reported inside, so it is not reported a second time here.
    if (!StartCopySourceToDestination(intOptions, side, *session, target, dialect)) {
        return false;
    }
    KillPoint(toDestination ? "send-destination-staged" : "send-source-staged");
    Services.fillNulls(*Profile, !toDestination);

    const DefaultValues defaults = GetDefaultValues(*Profile, side);
    target.defaultNames = defaults.names;
    target.defaultValues = defaults.values;
    // The staged rows one by one, so that only the rows the side refuses are left out.
    const auto sendStagedRows = [&] {
        // The set-based session is given up before the rows are read through a connection of their
        // own, so callers must return right after this function and not touch session again. The
        // connection staged has to stay open until sendRows is done, because the query reads from
        // its database while sendRows writes through another connection.
        session.reset();
        platform::ado::Connection staged;
        if (!staged.Open(c.strConnect, c.strUser, c.strPass)) {
            return Failed(label, platform::ado::maskPasswords(c.strConnect) + QStringLiteral(": ") +
                                     staged.LastError());
        }
        return sendRows(
            side, label, staged.Database(), side.columns,
            target.q(target.work) + QStringLiteral(" WHERE SyncStatus IN ('A', 'U', 'D')"),
            dialect == SendDialect::FileDatabase ? kChangedColumns : QString());
    };
    if (dialect == SendDialect::FileDatabase) {
        // A number past the file's integers would be stored by the statements of all rows as
        // the nearest real, without a word: its row is refused in the row-by-row send.
        QString failure;
        // fileIntegers_ was filled by CreateTableStatement when the work table was made, so this
        // check has to come after the staging.
        const bool beyond = MayHoldBeyondFileIntegers(*session, target, fileIntegers_, &failure);
        if (!failure.isEmpty()) {
            return Failed(label, failure);
        }
        // Decided before the transaction begins, so there is nothing to undo when the send changes
        // over to single rows.
        if (beyond) {
            return sendStagedRows();
        }
    }
    // The note is optional: when the session offers no connection, or the note cannot be prepared,
    // the send goes on without it.
    platform::ado::Connection* noted = session->connection();
    if (noted != nullptr && !PrepareSendNote(*Profile, toDestination, *noted)) {
        noted = nullptr;
    }
    if (!session->execute(BeginSend(dialect), nullptr, &error)) {
        return Failed(label, error);
    }
    // The note first: refused, it leaves nothing to undo but itself.
    if (noted != nullptr && !WriteSendNote(*Profile, toDestination, *noted)) {
        QString ignored;
        session->execute(RollbackSend(dialect), nullptr, &ignored);
        // The rollback also ended the transaction, so after giving up the note a new one is begun
        // for the statements below.
        ForgoSendNote(*Profile, toDestination);
        if (!session->execute(BeginSend(dialect), nullptr, &error)) {
            return Failed(label, error);
        }
    }
    for (const QString& statement : SetBasedStatements(dialect, target)) {
        if (!session->execute(statement, nullptr, &error)) {
            // A row the side refuses fails a statement of all rows: nothing of them stays,
            // and the staged rows go one by one.
            QString ignored;
            session->execute(RollbackSend(dialect), nullptr, &ignored);
            // Logged together with the statement, but not through Failed: no message is shown,
            // because the row-by-row send may still succeed and its result becomes the result of
            // the whole send.
            WriteLog(label + QStringLiteral("\r\n") + error + QStringLiteral("\r\n") + statement,
                     true);
            return sendStagedRows();
        }
    }
    // What the side stored is read before the commit, through the session that sees it.
    if (platform::ado::Connection* written = session->connection(); written != nullptr) {
        // A failure here undoes the whole send rather than committing changes whose stored values
        // were not recorded.
        if (!RecordDelivered(*Profile, toDestination, *written, {}, &error)) {
            QString ignored;
            session->execute(RollbackSend(dialect), nullptr, &ignored);
            return Failed(label, error);
        }
    }
    KillPoint(toDestination ? "send-destination-applied" : "send-source-applied");
    if (!session->execute(CommitSend(dialect), nullptr, &error)) {
        return Failed(label, error);
    }
    KillPoint(toDestination ? "send-destination-committed" : "send-source-committed");
    // The staged rows are sent: they leave the side's database, instead of staying there
    // until the next run, as large as the largest send, for that run to drop.
    QString ignored;
    // The outcome of the drop is ignored because the changes are already committed. A table left
    // behind does no harm to the next send, which drops it before making its own.
    session->execute(DropWorkTable(dialect, target), nullptr, &ignored);
    return true;
}

// Makes the empty work table on the side. A file database gets one built from the real table's
// declared types, with an index; other dialects get one created from the real table by a single
// statement.
bool clsSendData::CreateTableStatement(const SendSide& side, ServerSession& session,
                                       const SetBasedTarget& target, SendDialect dialect,
                                       QString* error) {
    QString ignored;
    // On an ordinary run there may be no table to drop, so an error here is ignored.
    session.execute(DropWorkTable(dialect, target), nullptr, &ignored);
    if (dialect == SendDialect::FileDatabase) {
        const QStringList types = DeclaredTypes(session, target, error);
        // Emptied first, because StartCopySourceToDestination may call this method twice and the
        // columns would otherwise be listed twice.
        fileIntegers_.clear();
        for (qsizetype i = 0; i < types.size(); ++i) {
            if (HasIntegerAffinity(types[i])) {
                fileIntegers_ << target.columns[i];
            }
        }
        // An empty type list stops the chain before anything is created, with the error that
        // DeclaredTypes has set.
        return !types.isEmpty() &&
               session.execute(CreateFileWorkTable(target, types), nullptr, error) &&
               session.execute(IndexFileWorkTable(target), nullptr, error);
    }
    const QString create = CreateWorkTableFromRow(target);
    if (!session.execute(create, nullptr, error)) {
        // A database whose select-into option is off refuses the first attempt.
        const QString catalog = platform::ado::ConnectionString::parse(side.connection->strConnect)
                                    .value(QStringLiteral("Initial Catalog"));
        // The result of switching the option on is not examined; the second attempt decides, and
        // its error is the one reported.
        session.execute(EnableSelectInto(catalog), nullptr, &ignored);
        if (!session.execute(create, nullptr, error)) {
            return false;
        }
    }
    session.execute(EmptyWorkTable(target), nullptr, &ignored);
    return true;
}

bool clsSendData::StartCopySourceToDestination(int intOptions, const SendSide& side,
                                               ServerSession& session, const SetBasedTarget& target,
                                               SendDialect dialect) {
    QString error;
    // RecreateTMPToDropNulls can fail after it has already dropped the table, so its failure leads
    // to a full new creation instead of ending the send. The copy then uses the table as first
    // made, without the nullable columns.
    const bool made = CreateTableStatement(side, session, target, dialect, &error) &&
                      (RecreateTMPToDropNulls(session, target, dialect) ||
                       CreateTableStatement(side, session, target, dialect, &error));
    if (!made) {
        error_ = true;
        return Failed(QStringLiteral("CreateTableStatement (clsSendData):"),
                      error + QStringLiteral("\r\n") + target.table);
    }
    return copyRows(side, PackageConnectionFor(platform::dts::Package(), *side.connection, 2),
                    intOptions, QStringLiteral("SendData - StartCopySourceToDestination:"),
                    dialect == SendDialect::FileDatabase);
}

// Replaces the work table on SQL Server by one with the same columns that accept nulls. Other
// dialects pass through untouched. A failure is logged and answered with false, without a message,
// as the caller has a way to go on.
bool clsSendData::RecreateTMPToDropNulls(ServerSession& session, const SetBasedTarget& target,
                                         SendDialect dialect) {
    if (dialect != SendDialect::SqlServer) {
        return true;
    }
    QList<ServerColumnType> described;
    QString error;
    try {
        // The columns are described while the table still exists, since the statement that makes
        // the new one is built from them before the drop.
        if (!session.describe(QStringLiteral("Select * from ") + target.q(target.work), &described,
                              &error)) {
            throw CorvaneError(QStringLiteral("RecreateTMPToDropNulls"), error);
        }
        if (described.isEmpty()) {
            throw CorvaneError(QStringLiteral("RecreateTMPToDropNulls"),
                               QStringLiteral("The work table has no column: ") + target.work);
        }
        const QString create = CreateNullableWorkTable(target, described);
        QString ignored;
        session.execute(DropWorkTable(dialect, target), nullptr, &ignored);
        if (!session.execute(create, nullptr, &error)) {
            throw CorvaneError(QStringLiteral("RecreateTMPToDropNulls"), error);
        }
    } catch (const CorvaneError& e) {
        WriteLog(e.source + QStringLiteral(" - RecreateTMPToDropNulls:\r\n") + e.description +
                 QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
        return false;
    }
    return true;
}

// Fills a work table through a package, for both the set-based and the row-by-row way. The caller
// chooses the connection, and the table is always named Profile->TMP, so it must have been created
// there beforehand.
bool clsSendData::copyRows(const SendSide& side,
                           std::unique_ptr<platform::dts::PackageConnection> target, int intOptions,
                           const QString& label, bool withChangedColumns) {
    // Any options other than zero use a script generated from the local and remote column lists.
    // Zero uses the one the services supply, with the status line added so that the row's mark is
    // copied too.
    const QString script =
        intOptions != 0 ? ChangeCopyScript(side.localColumns, side.columns, withChangedColumns)
                        : WithStatusLine(Services.backScript(*Profile), withChangedColumns);
    auto package = BuildChangeCopyPackage(*Profile, side, std::move(target), Profile->TMP,
                                          intOptions, script, withChangedColumns);
    package->setEvents(&events_);
    // An error noted earlier by this sender stops the copy before it starts. Nothing here resets
    // the flag, so after one failed copy the same object copies no more.
    if (error_) {
        return false;
    }
    QString error;
    if (!Services.runPackage(*package, &error)) {
        error_ = true;
        return Failed(label, error);
    }
    // The flag is read again, so that an error noted while the package ran fails the copy even
    // though the run itself reported success.
    return !error_;
}

bool clsSendData::SynchronizeToDestinationODBC() {
    const QString label = QStringLiteral("SynchronizeToDestinationODBC:");
    SendSide side;
    QString error;
    if (!DescribeSide(*Profile, true, side, &error)) {
        return Failed(label, error);
    }
    // Nothing is staged on the way to the destination: the local work table already holds the
    // marked rows and is read directly.
    return rowByRowFromWorkDatabase(side, label);
}

bool clsSendData::rowByRowFromWorkDatabase(const SendSide& side, const QString& label) {
    // The rows are read under their local column names but written under the side's names, so
    // side.localColumns and side.columns must match position by position.
    return sendRows(side, label, Profile->cnnLocal()->Database(), side.localColumns,
                    QLatin1Char('[') + side.localTable +
                        QStringLiteral("] WHERE SyncStatus IN ('A', 'U', 'D')"),
                    ChangedColumnsOf(side.localTable, side.localKeys));
}

// Builds the query in the order SendRowByRow expects and opens the connection it writes to. For
// columns id and name with a changed-columns expression x, it is SELECT SyncStatus, [id], [name],
// x FROM and then `from`, which may bring its own WHERE. An empty `changedColumns` leaves the last
// item out, and withChangedColumns is then false.
bool clsSendData::sendRows(const SendSide& side, const QString& label, const QSqlDatabase& database,
                           const QStringList& columns, const QString& from,
                           const QString& changedColumns) {
    platform::ado::Connection target;
    const clsConnections& c = *side.connection;
    if (!target.Open(c.strConnect, c.strUser, c.strPass)) {
        return Failed(label, platform::ado::maskPasswords(c.strConnect) + QStringLiteral(": ") +
                                 target.LastError());
    }
    QStringList selected{QStringLiteral("SyncStatus")};
    for (const QString& column : columns) {
        selected << QLatin1Char('[') + column + QLatin1Char(']');
    }
    if (!changedColumns.isEmpty()) {
        selected << changedColumns;
    }
    const RowsToSend rows{database,
                          QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + from,
                          !changedColumns.isEmpty()};
    // Refused rows do not make this false; what they ask of the local tables gathers in
    // localFixes_ and is not applied here.
    return SendRowByRow(*Profile, side, rows, target, label,
                        side.toDestination ? "send-destination-applied" : "send-source-applied",
                        side.toDestination ? "send-destination-committed" : "send-source-committed",
                        localFixes_);
}

// Makes the local work database before the copy, then fills its table from the services' script,
// since the options are zero. The last argument matches sendRows in SynchronizeToSourceODBC, which
// selects the changed columns from this table.
bool clsSendData::StartCopyDataForSourceODBC(const SendSide& side) {
    QString error;
    if (!CreateDatabaseAndTableForODBC(*Profile, side, Profile->TMP, &error)) {
        return Failed(QStringLiteral("CreateDatabaseAndTableForODBC:"), error);
    }
    auto work = platform::dts::Package().NewConnection(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    work->setDataSource(RowByRowWorkDatabasePath(*Profile));
    return copyRows(side, std::move(work), 0, QStringLiteral("StartCopyDataForSourceODBC:"), true);
}

bool clsSendData::SynchronizeToSourceODBC() {
    const QString label = QStringLiteral("SynchronizeToSource:");
    SendSide side;
    QString error;
    if (!DescribeSide(*Profile, false, side, &error)) {
        return Failed(label, error);
    }
    if (!StartCopyDataForSourceODBC(side)) {
        return false;
    }
    KillPoint("send-source-staged");
    // Declared in this scope so that it stays open while sendRows reads the rows from it.
    platform::ado::Connection work;
    if (!work.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                   RowByRowWorkDatabasePath(*Profile))) {
        return Failed(label, work.LastError());
    }
    // No mark is filtered here, unlike in the other two calls of sendRows: all rows of the freshly
    // made work table are read.
    return sendRows(side, label, work.Database(), side.columns,
                    QLatin1Char('[') + Profile->TMP + QLatin1Char(']'), kChangedColumns);
}

// Picks the way by the type of the side that receives the rows, not by the one they come from.
bool SendSideOf(clsSendData& sender, bool toDestination) {
    const clsGeneralData& profile = *sender.Profile;
    if (toDestination) {
        if (SendsSetBased(profile.conD.strType)) {
            // Not zero, so copyRows generates the script from the column lists instead of asking
            // the services for the one of the way back.
            int intOptions = 1;
            return sender.SynchronizeToDestination(intOptions);
        }
        return sender.SynchronizeToDestinationODBC();
    }
    return SendsSetBased(profile.conS.strType) ? sender.SynchronizeToSource()
                                               : sender.SynchronizeToSourceODBC();
}
