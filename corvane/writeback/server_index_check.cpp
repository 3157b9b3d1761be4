/*
 * Checks the web rows in the work table against the unique indexes of the source table, removing
 * and reporting those the server would refuse. New rows whose primary key already exists are first
 * turned into changes. Then, index by index, rows that repeat each other are taken out, and after
 * them rows that clash with a different row of the source. The steps share one session, one report
 * with a running item number, and a helper table named after the work table with "2" added.
 */
#include "corvane/writeback/server_index_check.h"

#include <QSet>

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/writeback/server_catalog_queries.h"
#include "corvane/writeback/server_key_condition.h"
#include "corvane/writeback/server_messages.h"

namespace {

// A unique index of the source table: its key columns (source name, web name) in index
// order, without the columns the sync fills with a default value.
struct UniqueIndex {
    QString name;
    bool primary = false;
    QList<QPair<QString, QString>> columns;
};

// Groups neighbouring rows by index name, so it relies on the query's order. An index whose
// columns are all filled by default stays in the list with no columns; the steps that follow must
// allow for that.
QList<UniqueIndex> uniqueIndexes(const ServerSync& sync, const QList<ServerRow>& rows) {
    QList<UniqueIndex> indexes;
    for (const ServerRow& row : rows) {
        const QString name = row.value(QStringLiteral("IndexName")).toString();
        if (indexes.isEmpty() || indexes.last().name != name) {
            indexes.append({name, row.value(QStringLiteral("IsPrimary")).toInt() != 0, {}});
        }
        const QString column = row.value(QStringLiteral("name")).toString();
        if (!sync.hasDefault(column)) {
            indexes.last().columns.append({column, sync.webOf(column)});
        }
    }
    return indexes;
}

// "left.[x] = right.[y]" for every column, joined by " AND "; `sourceSide` picks the
// source name for the right side, else the web name.
QString joinTerms(const UniqueIndex& index, const QString& left, const QString& right,
                  bool sourceSide) {
    // `left` is a table with web names. With source Code and web F1, the source side gives
    // "left.[F1] = right.[Code]" and the other "left.[F1] = right.[F1]". An index without columns
    // gives an empty string, which callers must not put after "where" or "on".
    QStringList terms;
    for (const auto& [source, web] : index.columns) {
        terms.append(left + QStringLiteral(".[") + web + QStringLiteral("] = ") + right +
                     QStringLiteral(".[") + (sourceSide ? source : web) + QLatin1Char(']'));
    }
    return terms.join(QStringLiteral(" AND "));
}

// A web row can pair with a group of each status: it is logged and marked once.
QList<ServerRow> eachRowOnce(const QList<ServerRow>& rows) {
    QList<ServerRow> out;
    QSet<QString> seen;
    for (const ServerRow& row : rows) {
        // The signature is made of every cell. Null gets a mark of its own, so it differs from an
        // empty string, and each cell is closed by a separator, so neighbouring values cannot run
        // together. The first of equal rows is kept, in the order received.
        QString signature;
        for (const auto& [name, value] : row.cells()) {
            signature += name.toLower() + QLatin1Char('=') +
                         (value.isNull() ? QStringLiteral("\x01") : value.toString()) +
                         QLatin1Char('\x02');
        }
        if (!seen.contains(signature)) {
            seen.insert(signature);
            out.append(row);
        }
    }
    return out;
}

// Holds references, so the session and the state must outlive it. The report and its numbering
// build up over the calls, which makes an object good for a single run().
class IndexCheck {
  public:
    IndexCheck(const ServerSync& sync, ServerWriteBackState& state,
               const ServerSessionFactory& sessions, ServerSession& session)
        : sync_(sync), state_(state), sessions_(sessions), session_(session) {}

    QString run() {
        const QList<UniqueIndex> indexes =
            uniqueIndexes(sync_, rowsOf(UniqueIndexQuery(state_.strTableName)));
        // This must come before the checks below. The clash check on the primary key deletes rows
        // still marked 'A' whose key is in the source; changing them to 'U' first keeps them as
        // updates. A table has at most one primary key, hence the break.
        for (const UniqueIndex& index : indexes) {
            if (index.primary) {
                turnExistingNewRowsIntoChanges(index);
                break;
            }
        }
        for (const UniqueIndex& index : indexes) {
            if (index.columns.isEmpty()) {
                continue;
            }
            duplicatesAmongWebRows(index);
            clashesWithTheSource(index);
        }
        return report_;
    }

  private:
    QList<ServerRow> rowsOf(const QString& sql) {
        QList<ServerRow> rows;
        QString error;
        if (!session_.query(sql, &rows, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        return rows;
    }

    qint64 execute(const QString& sql) {
        qint64 affected = 0;
        QString error;
        if (!session_.execute(sql, &affected, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        return affected;
    }

    void dropGroups() {
        // The error is ignored because the table is normally absent at the first call.
        QString ignored;
        session_.execute(QStringLiteral("Drop table ") + W() + QLatin1Char('2'), nullptr, &ignored);
    }

    // The name is used both bare and inside brackets, so it must come without brackets and be
    // valid as a plain identifier.
    const QString& W() const { return state_.TMP_TMP; }
    QString T() const { return QLatin1Char('[') + state_.strTableName + QLatin1Char(']'); }

    // "[a],[b],SyncStatus"
    static QString columnList(const UniqueIndex& index) {
        QString list;
        for (const auto& column : index.columns) {
            list += QLatin1Char('[') + column.second + QStringLiteral("],");
        }
        return list + QStringLiteral("SyncStatus");
    }
    static QString fieldsOf(const UniqueIndex& index) {
        QString list = columnList(index);
        // The comma belongs to the text removed: "[a],[b],SyncStatus" becomes "[a],[b]". The index
        // must therefore have at least one column, which run() sees to.
        list.replace(QStringLiteral(",SyncStatus"), QString(), Qt::CaseInsensitive);
        return list;
    }

    void mark(const QList<ServerRow>& rows) {
        if (!rows.isEmpty()) {
            LogUnsynchronizedRowsSQL(sync_, state_, state_.strTableName, session_, rows);
        }
    }

    void turnExistingNewRowsIntoChanges(const UniqueIndex& key) {
        // Matches web names in the work table with source names in the source table, so a row is
        // "existing" when all the compared key columns are equal.
        const QString condition = joinTerms(key, W(), T(), true);
        if (condition.isEmpty()) {
            return;  // every key column has a default: no row can be told by its key
        }
        execute(QStringLiteral("Update [") + W() + QStringLiteral("] Set Syncstatus = 'U' from [") +
                W() + QStringLiteral("],") + T() + QStringLiteral(" where ") + condition +
                QStringLiteral(" and  ") + W() + QStringLiteral(".SyncStatus = 'A'"));
    }

    void duplicatesAmongWebRows(const UniqueIndex& index) {
        // Rows are counted per status: two 'A' rows with code 7 form the group (7, 'A') with a
        // count of 2. The join back compares the index columns but not the status, so a 'U' row
        // with code 7 is paired with that group too.
        const QString L = columnList(index);
        const QString grouped = QStringLiteral(" from ") + W() + QStringLiteral(" Group By ") + L +
                                QStringLiteral(" Having Count(*) > 1");
        if (rowsOf(QStringLiteral("Select ") + L + grouped).isEmpty()) {
            return;
        }
        const int number = ++items_;
        // "Select into" creates its table and fails if it exists, so one left by an interrupted
        // run is dropped first.
        dropGroups();
        execute(QStringLiteral("Select ") + L + QStringLiteral(" into ") + W() +
                QStringLiteral("2") + grouped);
        const QString paired =
            QStringLiteral(" from ") + W() + QStringLiteral(" inner Join ") + W() +
            QStringLiteral("2 on ") + joinTerms(index, W(), W() + QLatin1Char('2'), false) +
            QStringLiteral(" where ") + W() + QStringLiteral(".syncstatus in ('A','U')");
        // The rows are read and marked before the delete, which uses the same join and would leave
        // nothing to read.
        mark(eachRowOnce(rowsOf(QStringLiteral("Select ") + W() + QStringLiteral(".*") + paired)));
        const qint64 removed = execute(QStringLiteral("Delete ") + W() + paired);
        // A group made up of deletions alone yields no 'A' or 'U' row, so nothing is removed and
        // no item is added.
        if (removed > 0) {
            AddReportItem(
                report_, number,
                QString::number(removed) +
                    clsbackText("strmsg10", QStringLiteral(" record hanno valori duplicati (indice "
                                                           "unico composto dai campi:")) +
                    fieldsOf(index) + QLatin1Char(')'));
        }
        dropGroups();
    }

    void clashesWithTheSource(const UniqueIndex& index) {
        QString status;
        if (index.primary) {
            // A changed row shares its primary key with the very source row it updates, so only
            // new rows can clash here.
            status = QStringLiteral(" where ") + W() + QStringLiteral(".SyncStatus IN ('A')");
        } else {
            QString otherRow = primaryKeyCondition();
            if (otherRow.isEmpty()) {
                return;  // without a key no source row can be told from the web row's own
            }
            // Negates the key condition as text: "a = b AND c = d" becomes "a <> b OR c <> d",
            // true when at least one key column differs. Without it a changed row would clash with
            // its own source row. The replacement counts on terms joined by exactly " AND " and
            // touches every "=" in the text.
            otherRow.replace(QStringLiteral(" AND "), QStringLiteral(" OR "))
                .replace(QStringLiteral("="), QStringLiteral("<>"));
            status = QStringLiteral(" where ") + W() +
                     QStringLiteral(".SyncStatus IN ('A','U') AND (") + otherRow + QLatin1Char(')');
        }
        const QString matching = joinTerms(index, W(), T(), true) + status;
        mark(eachRowOnce(rowsOf(QStringLiteral("Select [") + W() + QStringLiteral("].* from [") +
                                W() + QStringLiteral("] inner Join ") + T() +
                                QStringLiteral(" on ") + matching)));
        // The table named before "from" is the one that loses rows; the source is only joined to
        // find them.
        const qint64 removed =
            execute(QStringLiteral("Delete ") + W() + QStringLiteral(" from ") + W() +
                    QStringLiteral(" inner Join ") + T() + QStringLiteral(" on ") + matching);
        if (removed > 0) {
            AddReportItem(report_, ++items_,
                          QString::number(removed) + QLatin1Char(' ') +
                              clsbackText("strmsg11",
                                          QStringLiteral(" record duplicheranno valori sul server "
                                                         "tabella (indice unico composto dai "
                                                         "campi:")) +
                              fieldsOf(index) + QLatin1Char(')'));
        }
    }

    QString primaryKeyCondition() {
        // The key condition is read at the first index that needs it and then kept. A separate
        // flag is used because an empty condition is a valid answer and must not cause another
        // read.
        if (!keyRead_) {
            keyRead_ = true;
            primaryKey_ = RetrivePKeysCondition(
                sync_, state_, T(), QLatin1Char('[') + W() + QLatin1Char(']'), sessions_);
        }
        return primaryKey_;
    }

    const ServerSync& sync_;
    ServerWriteBackState& state_;
    const ServerSessionFactory& sessions_;
    ServerSession& session_;
    QString report_;
    int items_ = 0;
    bool keyRead_ = false;
    QString primaryKey_;
};

}  // namespace

QString CheckSQLIndexes(const ServerSync& sync, ServerWriteBackState& state,
                        const ServerSessionFactory& sessions) {
    // The session is declared outside the try block and lives until the function returns, as the
    // check object keeps a reference to it.
    const std::unique_ptr<ServerSession> session = sessions();
    QString error;
    if (!session->open(state.mstrConnection, state.mstrUser, state.mstrPassword, &error)) {
        const QString text =
            clsbackText("strmsg6", QStringLiteral("Impossibile collegare al server ")) +
            QLatin1Char(' ') + state.mstrServer;
        ShowMessage(QStringLiteral("clsBack - ") + text);
        WriteLog(QStringLiteral("clsBack - CheckSQLIndexes:") + text, true);
        return {};
    }
    try {
        return IndexCheck(sync, state, sessions, *session).run();
    } catch (const CorvaneError& e) {
        const QString line =
            ErrorLine(e.source, QStringLiteral("CheckSQLIndexes:"), e.description, e.number);
        ShowMessage(line);
        WriteLog(line, true);
        return {};
    }
}
