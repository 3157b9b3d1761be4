#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/send_side.h"

class clsGeneralData;

namespace platform::ado {
class Connection;
}

// The row-by-row send: one update or delete per marked row, each with its values bound, on
// the side's own connection, in one transaction in which each row has a savepoint of its
// own: a row the side refuses is logged with its key and left for the next run, and the
// rows around it go on. New rows go in batches, one statement for many rows (a first run
// sends every row of the table); a batch the side refuses goes again row by row, so that
// a refused row still costs only itself.

// Where the rows come from: a query whose first column is the row's mark and whose
// following columns are `side.columns` in order, then, `withChangedColumns`, the names of
// the columns the row changed ("|c1|c3|"; Null: all), the only ones an update writes.
struct RowsToSend {
    QSqlDatabase database;
    QString query;
    bool withChangedColumns = false;
};

// Applies the rows to `target` (open). `label` names the send in the log ("Synchronize...").
// `killMoment` names the moment just before the commit; `committedMoment` the one after.
// What a refused row asks of the local work table (forget the row, or take it as settled)
// is added to `localFixes`, for the run's settlement to apply with the rest: until the run
// is settled, a killed run's next run must find the work tables as this run did.
// False with the reason logged when the rows cannot be read or the transaction cannot be
// committed; a refused row does not make it fail.
bool SendRowByRow(clsGeneralData& profile, const SendSide& side, const RowsToSend& rows,
                  platform::ado::Connection& target, const QString& label, const char* killMoment,
                  const char* committedMoment, LocalFixes& localFixes);

// The row-by-row work database of the way back to the source: a file of its own beside the
// profile's work database, made afresh with one table `workTable` (a mark, then the
// source's columns with the source's types). False with `error`.
QString RowByRowWorkDatabasePath(const clsGeneralData& profile);
bool CreateDatabaseAndTableForODBC(clsGeneralData& profile, const SendSide& side,
                                   const QString& workTable, QString* error);
