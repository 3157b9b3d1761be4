#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class clsGeneralData;

// What happened to every row of a side since the last run, decided by set-based
// statements on the profile's work database. Row states of tbl_source and tbl_destination:
// "A" new, "U" changed, "D" gone, "B" new on both sides and lost, "V" changed on both
// sides and lost, "S" in step, "R" changed but refused by the other side (sent again by the
// next run).

// The table of a side's rows that the run's comparison found changed, with the
// names of the columns that changed ("|c1|c3|"), and the expression that reads them for a row
// of the side's table (Null for a row not there: a new row, or one changed before this run).
QString ChangedColumnsTable(const QString& side);
QString ChangedColumnsOf(const QString& side, const QStringList& keys);
// The table where a side's own values and changed columns wait, for the rows the conflict
// check merged, until the run settles.
QString OwnValuesTable(const QString& side);
// Makes that table when the work database has none yet.
QStringList ChangedColumnsTableStatements(const QString& side, const QStringList& keys);

// Compares a side's persistent table with its fresh copy (tbl_source with tbl_source_tmp,
// or, for `destinationSide`, tbl_destination with tbl_dest_tmp) and marks its rows.
// `error` comes back empty on success.
void VerifyRecords(clsGeneralData& profile, bool destinationSide, QString& error);

// Keys changed on both sides, settled by the profile's priority. Changed on both: each side
// keeps its changes of the columns the other did not change, the winner's change of a column
// both changed goes to both (the loser is "V" when nothing of its change is left to send);
// new on both: the loser gets "B" and the winner's whole row. Deleted on the winning side:
// the loser's change is not sent ("V"); deleted on the losing side: the winner's row goes
// back to it whole, as new ("A"). What the rule discards is named in the log and counted.
// `error` is set on failure.
void CheckConflicts(clsGeneralData& profile, QString& error);

// The name of a side (tbl_source or tbl_destination) in the run's messages.
QString ConflictSideWord(const QString& table);

// After both sends, makes each persistent table hold what was sent to the other side.
bool BeforeFinishCorectly(clsGeneralData& profile);

// Settles a side's persistent table: new and changed rows become "S", gone rows go.
bool FinishCorectly(clsGeneralData& profile, bool destinationSide, bool newRows, bool changedRows,
                    bool deletedRows);

// A statement on the work database, with the values of its "?".
struct LocalFix {
    QString sql;
    QVariantList bound;
};
using LocalFixes = std::vector<LocalFix>;

// The sides whose fresh copies were read again after the sends, to settle on what they hold.
struct ReadBack {
    bool source = false;
    bool destination = false;
    // The side's send read back what it stored (its delivered table holds it): the fresh copy
    // was not read again.
    bool sourceDelivered = false;
    bool destinationDelivered = false;
};

// The end of a run whose sends are committed, in one transaction of the work database: the
// sends' fixes of rows a side refused, then (two-way) BeforeFinishCorectly, then
// FinishCorectly of each side, then, for each side in `readBack`, its settled rows take the
// values its fresh copy read after the sends, and the notes of the sends begun go. A run
// stopped before it leaves every row as the run found it, so that the next run finds every
// change again; none is taken as settled half-way.
bool SettleRun(clsGeneralData& profile, const LocalFixes& localFixes,
               const ReadBack& readBack = {});

// Whether a side's table has rows to send (new, changed or gone).
bool HasRowsToSend(clsGeneralData& profile, bool destinationSide);

// The statements of each operation, in the order they run (the tests read their plans).
QStringList VerifyStatements(const QString& side, const QString& fresh, const QStringList& columns,
                             const QStringList& keys);
// A side's own values and changed columns, which a run stopped between its conflict check and
// its settling kept aside, given back to the side's rows that the conflict check merged.
QStringList OwnValuesRestoreStatements(const QString& side, const QStringList& columns,
                                       const QStringList& keys);
QStringList ConflictMarkStatements(const QString& loser, const QString& winner,
                                   const QStringList& columns, const QStringList& keys);
QStringList MirrorStatements(const QStringList& columns, const QStringList& keys);
QStringList FinishStatements(const QString& side, bool newRows, bool changedRows, bool deletedRows);
QStringList ReadBackStatements(const QString& side, const QString& fresh,
                               const QStringList& columns, const QStringList& keys);
