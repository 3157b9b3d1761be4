#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include "corvane/writeback/row_statements.h"
#include "corvane/writeback/web_rows.h"

class Specifica;

// The settlement of a write-back once the source has committed the web's rows, in two
// steps, each whole or not at all: first the local copy (or the SQL Server store's copy
// of it), then the web's marks. A run stopped between them, or before the first, ends
// right at the next run: the local copy's rows from before the run are put back until the
// first step (RowsBeforeRun) and the web's rows, still marked, come again.
// - The local copy: a row that reached the source takes the source's values in every column
//   as the next exploration stores them; a web deletion leaves it. The rows the run kept
//   from before it are forgotten in the same transaction.
// - The web: each applied row's mark is settled while it still holds the code it had; a
//   row the source made other values of takes them there at once (NoteWhatTheSourceMade),
//   so that a web edit made after the run meets the source's values.
class WriteBackSettlement {
  public:
    WriteBackSettlement(const Specifica& sync, const RowStatementContext& context);

    // What the local copy becomes, noted before the source commits the rows (WrittenBackRows),
    // and the source's commit noted right after it: a run stopped after the commit settles
    // the local copy first thing at the next run. "" when noted, else what failed: then the
    // source must not commit.
    QString noteLocalCopy(const QList<WebRow>& applied) const;
    void noteSourceCommitted(const QList<WebRow>& applied) const;

    // "" when settled, else what failed, for the log: nothing of that step is settled then.
    // The local copy is settled from the note.
    QString settleLocalCopy(const QList<WebRow>& applied) const;
    QString settleWeb(const QList<WebRow>& applied) const;

  private:
    bool localCopyInConfiguration() const;
    QString settleStoreCopy(const QList<WebRow>& applied) const;

    const Specifica& sync_;
    const RowStatementContext& context_;
    // Asked once: where the local copy lives does not change during a run, and the answer
    // reads the store's link registry.
    mutable std::optional<bool> inConfiguration_;
    // This settlement noted the local copy (noteLocalCopy): the note is known to be there.
    mutable bool noted_ = false;
};

// Marks, in each applied row that holds its stored form, the columns the source made
// another value of than the web's (a decimal rounded to its scale, a column a trigger or
// the source's own clock fills, a date and time written into a day).
void NoteWhatTheSourceMade(const QList<WriteBackColumn>& columns, QList<WebRow>& applied);

// ", [column] = literal" for each column of a stored row (the keys only `withKey`), as
// the SQL Server store takes them. Throws CorvaneError for a value without literal.
QString StoredAssignments(const QList<WriteBackColumn>& columns, const QVariantList& stored,
                          bool withKey);

// The web's literal of a key value (MariaDB form: text quoted and escaped, dates as
// 'yyyy-MM-dd HH:mm:ss', numbers as they are).
QString webKeyLiteral(const QVariant& value, platform::ado::DataType type);

// The web statements that settle the applied rows of one code: deletions are removed, new
// and changed rows become "S", each only while it still holds the code it had (`letters`,
// the site's letters for it); a row the source made other values of takes them, in a
// statement of its own. At most `rowsPerStatement` rows per statement. `scope` (" AND
// ...") narrows every statement to the rows the sync owns in a shared table.
QStringList webSettlementStatements(const QString& webTable, const QStringList& letters,
                                    const QString& code, const QList<WriteBackColumn>& columns,
                                    const QList<WebRow>& rows, int rowsPerStatement = 100,
                                    const QString& scope = {});
