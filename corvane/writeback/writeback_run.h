#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include "corvane/engine/sync_services.h"
#include "corvane/writeback/key_identity.h"
#include "corvane/writeback/row_statements.h"
#include "corvane/writeback/web_rows.h"
#include "corvane/writeback/writeback_settlement.h"

class ServerSession;
class Specifica;

namespace platform::ado {
class Connection;
}

// The write-back of one run of one sync: the web rows of origin "Rem" (of the shadow
// table, or of the manual selection table after the operator's choice) are applied to the
// source table one statement per row, all inside one transaction of the source; only when
// that transaction is committed are the local copy and the web rows settled, and only for
// the rows that reached the source. A row the source refuses costs only that row: its
// statement is undone, logged with the source's reason and reported, its web row keeps its
// mark and comes again in the next run, and the other rows are written.
// A change whose source row is missing, in the key's spelling the local copy records
// (KeyIdentity), meets a source deletion that the priority decides, its loser named; one of
// a row the web added is inserted. One whose row the run read from the source but that is
// gone now (another program reloading the table) reaches nothing and waits, named, the local
// copy taking the row as read. A new row whose key the source already holds becomes a
// change; a row whose key the source holds more than once reaches nothing and keeps its
// mark. A change
// leaves alone the columns whose web value is only the web's lossy form of the source's.
// The set-based write-back of file sources (clsBack) shares the run's flow and settlement
// and applies the rows its own way.
class RowWriteBack {
  public:
    // `serverKind`: "SQL SERVER", "ACCESS", "ORACLE" or "OTHER".
    RowWriteBack(Specifica& sync, QString serverKind);
    virtual ~RowWriteBack() = default;
    RowWriteBack(const RowWriteBack&) = delete;
    RowWriteBack& operator=(const RowWriteBack&) = delete;

    WriteBackOutcome Start();

    // The statements context of the run (after Start has read the sync), for tests.
    const RowStatementContext& context() const { return context_; }

  protected:
    // The source rows of a web row's key: how many (at most 2) and the values of the first.
    struct SourceRows {
        int count = 0;
        QVariantList first;
    };

    // Applies the rows to the source and leaves in applied_ those that reached it once the
    // source has committed them.
    virtual void applyRows(const QList<WebRow>& rows);

    bool prepareContext(QString* error);
    // How the opened source compares the table's text keys, which every statement by a key
    // heeds (KeyCollation): read from its catalogue once a write-back, at the first
    // connection that reaches the source.
    void heedKeyCollation(const QSqlDatabase& source);
    // The statements' context with the source's own type for each date column that holds
    // days alone or times of day alone (as its ODBC driver describes it), so that such a
    // column is written in its own form.
    RowStatementContext withSourceDateTypes(const platform::ado::Connection& source) const;
    SourceRows readSourceRows(const QSqlDatabase& db, const WebRow& row, bool nativeDates) const;
    // An Oracle source's staged rows in `workTable` made acceptable to it before they are read.
    void prepareForOracle(const QString& workTable);
    bool readRows(const QString& workTable, QList<WebRow>* rows, QString* error);
    // Each row that asks the source for something takes its key as the local copy spells
    // it (KeyIdentity), and learns whether the local copy holds the key at all.
    void matchKeysToLocalCopy(QList<WebRow>& rows);
    // The key of every row of the source; none when the source refuses the read.
    QList<QVariantList> readSourceKeys(const QSqlDatabase& db, bool inTransaction) const;
    // The row of `row`'s key as this run's exploration read it from the source, in the local
    // copy's form; none where the run did not read it (or read no source at all).
    std::optional<QVariantList> asTheExplorationRead(const WebRow& row) const;
    // What becomes of a change whose source row is missing, its loser named; a deletion that
    // stands makes the row a deletion to settle.
    KeyIdentity::Missing decideMissingRow(const QSqlDatabase& db, bool inTransaction, WebRow& row);
    // The same on the SQL Server store, where the sync's tables are links: its own session
    // reads and writes them.
    bool readStoreRows(const QString& sql, const QString& workTable, QList<WebRow>* rows,
                       QString* error);
    // Reads the stored form of the applied new and changed rows that lack it, from the
    // source as committed.
    void readStoredRows(QList<WebRow>& applied);
    // Reads the stored form of those `rows` (new and changed) that lack it from `source`;
    // false when a read failed.
    bool readStoredForms(const QSqlDatabase& source, QList<WebRow>& rows) const;
    // The stored form of the source rows the changes and new rows among `rows` reach, read
    // before any of them is written, into their `before`.
    void readFormsBefore(const QSqlDatabase& source, bool inTransaction, QList<WebRow>& rows) const;
    void restoreStoreRow(ServerSession& store, const QVariantList& sourceValues, const WebRow& row);
    // ", [column] = literal" for each column of a stored row (StoredAssignments).
    QString storedAssignments(const QVariantList& stored, bool withKey) const;
    void restoreLocalCopy(const QList<WebRow>& webRows);
    void fail(const QString& text);
    // A row the source refused: logged with its statement and the source's reason; the
    // run goes on with the next row.
    void refuseRow(const QString& statement, const QString& reason);

    Specifica& sync_;
    QString kind_;
    RowStatementContext context_;
    QString connectionString_, user_, password_;
    WriteBackOutcome outcome_;
    KeyIdentity identity_{{}};
    bool localCopyMatched_ = false;  // the rows met the local copy's keys (not on the store)
    bool keyCollationRead_ = false;  // context_.keyCollation read from the source's catalogue
    QList<WebRow> applied_;
    // The rows' note before the source's commit and their settlement after it, one for the run.
    WriteBackSettlement settlement_{sync_, context_};
};

// Whether a web row asks the source for a change: a new, changed or deleted row.
bool AsksTheSource(const WebRow& row);

// The name of a set-based write-back's work table: the run's own when the shell named it.
QString WorkTableName();
