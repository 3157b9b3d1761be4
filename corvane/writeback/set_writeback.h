#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "corvane/writeback/column_map.h"
#include "corvane/writeback/writeback_run.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

// The set-based write-back of a sync whose source is a database file: the web rows are
// staged in a work table inside the source file, tested there against the source table's
// own rules (the columns that may not be Null, its CHECK rules, foreign keys, unique
// indexes), and applied by one delete, one update and one insert joined on the key. Rows
// that break a rule are reported with their key, marked "W" in the local copy, taken out
// of the work table and left marked on the web, so they come again once the web mends
// them. Everything happens in one transaction of the source, work table included: a run
// stopped half-way leaves the source as it was, and the local copy and the web are settled
// (by the shared run flow) only after the source has committed, and only for the rows
// that reached it. Should the source still refuse a whole statement, that kind of change is
// applied row by row, and only the refused rows are left out.
class clsBack final : public RowWriteBack {
  public:
    explicit clsBack(Specifica& sync);

    bool WasAnError() const { return outcome_.wasAnError; }
    bool SomeRecordsWasNotSynchronized() const { return outcome_.someRowsNotWritten; }

    // The source table and the work table inside the source file.
    QString strTableName;
    QString TMP_TMP;

  protected:
    void applyRows(const QList<WebRow>& rows) override;

  private:
    // What the entry reads of the data source; false (with the reason logged and the run
    // failed) when the connection string names no file.
    bool StartSyncBackToServer(const QString& TMP);
    void SyncStepCForAcces();
    // Keeps why the write-back into the file failed, in its user's words, for the job's
    // report: the file and `reason`.
    void tellUser(const QString& reason) const;

    // The condition joining the source table (alias1) with a table of web rows (alias2)
    // over the key: the source's primary key, or the sync's key when the source declares
    // none; key columns with a default value of the sync are left out.
    QString RetrivePKeysCondition(const QString& alias1, const QString& alias2) const;

    // The checks: each takes the rows that break a rule out of the work table, reports
    // them and marks them; the report is empty when nothing was found.
    QString CheckAccesValidationRules();
    QString CheckAccesForeignKeys();
    QString CheckSQLIndexes();
    // Rows that no statement may reach: a key the source holds more than once, a change
    // whose source row is gone.
    void leaveOutUnreachableRows();
    // "SELECT" of the work table's row ids joined with their source rows (and the source
    // rows meeting `sourceCondition`, when given): a join, so that the key finds the rows.
    QString matchedRows(const QString& sourceCondition) const;
    // A change keeps the source's value where the web's is only its lossy form.
    void keepSourceValuesTheWebLeftAlone();

    // Logs the key of each rejected row, marks it "W" in the local copy and takes it out of
    // the work table.
    bool LogUnsynchronizedRowsAcces(const QList<qint64>& rowIds);
    void removeFromWorkTable(const QList<qint64>& rowIds);

    // The work table's row ids that `sql` selects (its first column); nullopt when the
    // source refuses the statement.
    std::optional<QList<qint64>> selectRowIds(const QString& sql);
    QList<qint64> rowIdsWithStatus(const QString& status);
    // The staged row of a work-table row id, with the values the work table holds now.
    WebRow workRow(qint64 rowId);
    QString keyText(const WebRow& row) const;

    bool execute(const QString& sql);
    bool executeLogged(const QString& sql);
    // Applies the rows of one kind ("D", "U", "A") by its set statements, or, when the
    // source refuses one, one row at a time; returns the row ids that reached the source.
    QList<qint64> applyKind(const QString& kind, const QStringList& statements);
    // Applies the rows of one kind one at a time; returns the row ids that reached the
    // source.
    QList<qint64> applyOneByOne(const QString& kind);

    QString tmp() const { return QLatin1Char('[') + TMP_TMP + QLatin1Char(']'); }
    QString table() const { return QLatin1Char('[') + strTableName + QLatin1Char(']'); }

    QList<WebRow> staged_;  // the run's rows; row id n is staged_[n - 1]
    // Changes whose source row is gone that the priority settles without a statement.
    QList<WebRow> decided_;
    QString mstrConnection_;
    QString mstrServer_;
    ColumnMap map_;
    platform::jet::Table source_;
    std::unique_ptr<platform::ado::Connection> cnn_;
    QString lastError_;
};

// The rows a work table's row ids stand for (row id n for rows[n - 1]).
QList<WebRow> rowsOfIds(const QList<WebRow>& rows, const QList<qint64>& ids);
