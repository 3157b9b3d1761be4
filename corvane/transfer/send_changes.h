#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/transfer/change_copy.h"
#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/check_nulls.h"
#include "platform/ado/server_session.h"

class clsGeneralData;
struct SendSide;
struct SetBasedTarget;
enum class SendDialect;

// What a send reaches the outside through: sessions on a side's database for the set-based
// statements, and the runner of the copy packages. Tests put a server that cannot run
// here behind them.
struct SendServices {
    ServerSessionFactory sessions = AdoServerSessions();
    PackageRunner runPackage = RunPackageChecked;
    // The profile's script of the way back to the source (its entry function "Main").
    std::function<QString(clsGeneralData&)> backScript = BackDirectionScript;
    // Fills the staged Nulls that the side's table does not take (`blnSource`: the source).
    std::function<void(clsGeneralData&, bool)> fillNulls = CheckNulls;
};

// The send object: carries the rows a side's work table marks "A" (new), "U" (changed) and
// "D" (gone) to the other side's real table. A SQL Server or Jet 4 side is sent set-based
// (the rows go into a work table on that database, then a few statements apply them all);
// any other side row by row. Rows in "S", "B" and "V" stay where they are. Each send is one
// transaction on the side written: a send that fails leaves nothing of itself there.
class clsSendData {
  public:
    clsSendData() = default;
    clsSendData(const clsSendData&) = delete;
    clsSendData& operator=(const clsSendData&) = delete;

    QString strErrore;  // the last error a copy package reported
    clsGeneralData* Profile = nullptr;
    SendServices Services;

    bool WasAnError() const { return error_; }
    // What the sends ask of the work tables for the rows a side refused; the run applies
    // them when it settles (SettleRun).
    const LocalFixes& LocalFixesOfRefusedRows() const { return localFixes_; }

    // Set-based, tbl_source's changes into the destination (`intOptions` 1) and
    // tbl_destination's into the source. False, logged, on failure.
    bool SynchronizeToDestination(int& intOptions);
    bool SynchronizeToSource();
    // Row by row, the same two ways.
    bool SynchronizeToDestinationODBC();
    bool SynchronizeToSourceODBC();

  private:
    bool setBased(bool toDestination, int intOptions);
    bool StartCopySourceToDestination(int intOptions, const SendSide& side, ServerSession& session,
                                      const SetBasedTarget& target, SendDialect dialect);
    bool CreateTableStatement(const SendSide& side, ServerSession& session,
                              const SetBasedTarget& target, SendDialect dialect, QString* error);
    // Makes the SQL Server work table again with every column nullable, so that a staged
    // Null reaches the null filling instead of failing the copy. False, logged, when it
    // cannot; a file database's work table is made nullable from the start.
    bool RecreateTMPToDropNulls(ServerSession& session, const SetBasedTarget& target,
                                SendDialect dialect);
    bool StartCopyDataForSourceODBC(const SendSide& side);
    // The side's marked rows, straight from the profile's work database, one by one.
    bool rowByRowFromWorkDatabase(const SendSide& side, const QString& label);
    // Opens the side and applies, one by one, the rows that `from` (a table of `database`,
    // with its condition) holds: the mark, then `columns` in the order of the side's, then
    // `changedColumns` (the expression of the row's changed columns; none: all columns).
    bool sendRows(const SendSide& side, const QString& label, const QSqlDatabase& database,
                  const QStringList& columns, const QString& from,
                  const QString& changedColumns = {});
    // `withChangedColumns`: the work table has the column of each row's changed columns.
    bool copyRows(const SendSide& side, std::unique_ptr<platform::dts::PackageConnection> target,
                  int intOptions, const QString& label, bool withChangedColumns);

    bool error_ = false;
    SendPackageEvents events_{error_, strErrore};
    LocalFixes localFixes_;
    // A file database side's columns of integer affinity.
    QStringList fileIntegers_;
};

// The run's send of one side: set-based or row by row as the side's provider says.
bool SendSideOf(clsSendData& sender, bool toDestination);
