/*
 * Applies one kind of change to the source, first in one statement, then row by row if the source
 * refuses that. ApplyKind reads the keys of the affected work rows before it sends anything, since
 * the retry needs them to build each row's condition and the caller needs them as the record of
 * what got through. Savepoints undo a refused statement without losing what the transaction
 * already holds.
 */
#include "corvane/writeback/server_kind_apply.h"

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/writeback/server_messages.h"
#include "corvane/writeback/value_literals.h"

namespace {

// ApplyKind selects exactly these columns and WorkRowCondition reads them back from the row, so
// both must take the key from here.
QList<LocalCopyColumn> keyOf(const ServerSync& sync) {
    QList<LocalCopyColumn> key;
    for (const LocalCopyColumn& c : sync.keyColumns()) {
        if (!isBookkeepingColumn(c.name)) {
            key.append(c);
        }
    }
    return key;
}

// A savepoint of the apply's transaction; without a transaction a statement is undone by
// the server on its own when it fails.
class Savepoint {
  public:
    // Stays inactive without a transaction or when the save itself fails, and undo then does
    // nothing. A name may be used again for the next row: the server rolls back to the latest
    // savepoint of that name. A statement that succeeds needs no closing call.
    Savepoint(ServerSession& source, bool inTransaction, const QString& name)
        : source_(source), name_(name) {
        QString ignored;
        active_ = inTransaction &&
                  source_.execute(QStringLiteral("SAVE TRANSACTION ") + name_, nullptr, &ignored);
    }
    void undo() {
        QString ignored;
        if (active_) {
            source_.execute(QStringLiteral("ROLLBACK TRANSACTION ") + name_, nullptr, &ignored);
        }
    }

  private:
    ServerSession& source_;
    QString name_;
    bool active_ = false;
};

}  // namespace

QString WorkRowCondition(const ServerSync& sync, const QString& W, const ServerRow& row) {
    QStringList terms;
    for (const LocalCopyColumn& c : keyOf(sync)) {
        const QVariant value = row.value(c.name);
        const QString column =
            QLatin1Char('[') + W + QStringLiteral("].[") + c.name + QLatin1Char(']');
        // A Null key value is tested with IS NULL, because an equality with Null would select no
        // row.
        terms.append(value.isNull() ? column + QStringLiteral(" IS NULL")
                                    : column + QStringLiteral(" = ") +
                                          QuerySyntax(value, c.type, LiteralStyle::brackets()));
    }
    return terms.join(QStringLiteral(" AND "));
}

bool ApplyKind(ServerSession& source, const ServerSync& sync, ServerWriteBackState& state,
               const KindStatements& statements, bool inTransaction,
               const std::function<void(const QString& reason)>& setRefused) {
    QString select = QStringLiteral("Select SyncStatus");
    for (const LocalCopyColumn& c : keyOf(sync)) {
        select += QStringLiteral(",[") + c.name + QLatin1Char(']');
    }
    select += QStringLiteral(" from [") + state.TMP_TMP + QStringLiteral("] where SyncStatus = '") +
              statements.kind + QLatin1Char('\'');
    QList<ServerRow> rows;
    QString error;
    if (!source.query(select, &rows, &error)) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    if (gblnViewStatementSync) {
        WriteLog(statements.setStatement, true);
    }
    // With nothing to change at the source, the rows count as having reached it.
    if (!statements.send) {
        state.reachedRows += rows;
        return true;
    }
    {
        Savepoint savepoint(source, inTransaction, QStringLiteral("corvane_set"));
        if (source.execute(statements.setStatement, nullptr, &error)) {
            state.reachedRows += rows;
            return true;
        }
        savepoint.undo();
    }
    // Told before the retries start, with the reason for the whole set and not for a single row.
    setRefused(error);
    for (const ServerRow& row : rows) {
        const QString sql = statements.rowStatement(WorkRowCondition(sync, state.TMP_TMP, row));
        if (gblnViewStatementSync) {
            WriteLog(sql, true);
        }
        Savepoint savepoint(source, inTransaction, QStringLiteral("corvane_row"));
        QString refusal;
        if (!source.execute(sql, nullptr, &refusal)) {
            // Takes back this row only. If the second of three rows is refused, the first and
            // third stay applied and are the ones in reachedRows.
            savepoint.undo();
            WriteLog(ErrorLine(QStringLiteral("clsBack"), QStringLiteral("SyncStepC_optimized:"),
                               refusal, kDefaultErrorNumber) +
                     QStringLiteral("\r\n") + sql);
            state.mblnRowsNotSynchronized = true;
            state.blnSendMail = true;
            continue;
        }
        state.reachedRows.append(row);
    }
    // Also false when every row went through singly: the result speaks of the set statement alone.
    return false;
}
