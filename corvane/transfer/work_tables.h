#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ado/column_description.h"

class clsGeneralData;
namespace platform::ado {
class Connection;
}

// The work tables of a profile's work database: the persistent and the fresh copy of each
// side (tbl_source, tbl_source_tmp, tbl_destination, tbl_dest_tmp), all with a leading
// one-letter SyncStatus and the kept columns keyed by the key columns, and tbl_conflict
// with SyncStatus and the key columns only.

inline constexpr char kTblSource[] = "tbl_source";
inline constexpr char kTblSourceTmp[] = "tbl_source_tmp";
inline constexpr char kTblDestination[] = "tbl_destination";
inline constexpr char kTblDestTmp[] = "tbl_dest_tmp";
inline constexpr char kTblConflict[] = "tbl_conflict";
inline constexpr char kTblConflictTmp[] = "tbl_conflict_tmp";

// The Jet column definition of a column of that ADO type and defined size. Raises
// CorvaneError for a type the work tables cannot hold.
QString ConvertiTipoPerAccess(int adoType, int definedSize);

// The definition of a work column of that type: ConvertiTipoPerAccess's, except that a 64-bit
// integer column keeps its whole numbers whole (an unsigned one, and a decimal of more digits
// than a double carries, with or without a scale, as their digits).
QString WorkColumnDefinition(const platform::ado::FieldType& type);

// True when the work copies of a column of that type keep its numbers as their digits.
bool KeepsDigitsAsText(const platform::ado::FieldType& type);

// True for the types that get no work column (binaries, GUIDs, chapters ...).
bool IsUnkeptType(int adoType);

// Drops and creates the five work tables from `columns` (the mapped destination columns)
// keyed by `keyNames` (letter case ignored). False, after telling the operator, when no
// column can be kept; raises CorvaneError when a table cannot be made (no kept key column
// among them).
bool CreateTables(clsGeneralData& profile,
                  const std::vector<platform::ado::ColumnDescription>& columns,
                  const QStringList& keyNames);

// Makes the work tables from the destination table's mapped columns when the work
// database has none yet (a profile whose tables were never built). False with `error`.
bool EnsureWorkTables(clsGeneralData& profile, QString* error);

// The profile's mapped destination columns as the destination describes them. False with
// `error`.
bool DescribeDestination(clsGeneralData& profile,
                         std::vector<platform::ado::ColumnDescription>& described, QString* error);

// Work tables made when a 64-bit integer column (signed or unsigned) or a decimal of more digits
// than a double carries got a "double" work column (which rounds them) are made again with the
// columns WorkColumnDefinition gives, in one transaction, every row kept. True when there is
// nothing to do or it is done; false with `error`, the tables as they were.
bool KeepWholeNumbersWhole(clsGeneralData& profile, QString* error);

// The work columns whose numbers are kept as their digits (KeepsDigitsAsText of the
// destination's column), for the profile's DigitColumns. Work tables without a text column of
// that kind need no look at the destination; a destination that cannot be described gives
// none, logged (the copies then write a double as the work database writes it).
QStringList FindDigitColumns(clsGeneralData& profile);

// Leaves out of the profile's field map the fields whose destination column has no work
// column (binaries and the other types the work tables do not keep), so that the copies and
// the sends carry the same columns as the work tables. The names left out, in map order.
QStringList KeepWorkColumnsOnly(clsGeneralData& profile);

// True when the table (named as the caller writes it, brackets included) has a column of
// that name, letter case ignored. False, with a log line, when the table cannot be read.
bool TheFieldIsInTable(const QString& table, const QString& column,
                       platform::ado::Connection& connection);

// Lets every text column of a work table hold an empty text. The work database stores an
// empty text in any text column, so this only checks that the table is there; a table that
// is not is reported in a critical box.
void ADD_allow_zero_length(const QString& table, clsGeneralData& profile);

// The columns of a work table in their order, SyncStatus left out.
QStringList WorkColumns(clsGeneralData& profile, const QString& table);

// "SyncStatus is a state other than those in `kept`" (Null excluded, as NOT IN would
// exclude it), written as ranges around the kept states so that the state index serves it:
// SQLite cannot use an index for NOT IN.
QString StateOtherThan(QStringList kept);

// Indexes each side's persistent table on SyncStatus: the statements that pick the few rows
// in a given state reach them without a pass over the table.
bool CreateStateIndexes(platform::ado::Connection& local, QString* error);

// The fresh copy of a side lives only for one run: a temporary table of the work
// connection with the persistent one's columns and key, kept out of the work file and its
// log (which would write each of its pages twice), gone if the run is killed. The
// persistent table of that name stays behind it, unused.
bool CreateFreshCopy(platform::ado::Connection& local, const QString& fresh, QString* error);
void DropFreshCopies(platform::ado::Connection& local);

// Makes anew, in the work file, a table `name` with the columns and key of the persistent
// work table `model`. False with `error`.
bool CreateTableLike(platform::ado::Connection& local, const QString& model, const QString& name,
                     QString* error);

// What a two-way send reads back from a side is as large as what it wrote (every row, in a
// first run), and goes once the run has settled on it. Kept in the work file, its pages would
// stay there free until the next run rewrote the whole file to compact it; it lives in a file
// of its own beside it instead, attached to the work connection as this schema, which gives
// the pages back once emptied at the cost of what it still holds.
inline constexpr char kDeliverySchema[] = "delivery";

// Attaches the file at `path` (made owner-only when missing) to the work connection as
// kDeliverySchema. False with `error`.
bool AttachDeliveryFile(platform::ado::Connection& local, const QString& path, QString* error);

// Makes anew, in the delivery file, a table `name` like CreateTableLike's (one of that name an
// older release left in the work file goes). False with `error`.
bool CreateDeliveryTable(platform::ado::Connection& local, const QString& model,
                         const QString& name, QString* error);

// Whether the work connection holds a table `name`, in the work file or the delivery file.
bool WorkOrDeliveryTableExists(platform::ado::Connection& local, const QString& name);

// Empties the tables `names` wherever they are and gives the delivery file's free pages back
// (as far as it can: pages left free are reused by the next read-back).
void EmptyDeliveryTables(platform::ado::Connection& local, const QStringList& names);

// Runs the statements in one transaction of the work database: all of them or none. False
// with `error` (the failing statement's error and text).
bool ApplyInOneTransaction(platform::ado::Connection& local, const QStringList& statements,
                           QString* error);
