#include "corvane/transfer/change_detection.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"
#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/bound_command.h"
#include "platform/ado/recordset.h"

// Every statement joins a table to another by the key, which is the primary key of every
// copy table: SQLite looks each row up through that key's index, so a statement costs one
// pass over one table whatever the number of rows. A statement that picks a side's rows by
// their state reaches them through the side's state index instead: after the first run
// nearly every row is settled ("S"), so the few others cost nothing like a pass. A column
// is "different" when `a IS NOT b`, which also catches a value gained or lost (Null on one
// side only).

namespace {

QString Bracketed(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString Column(const QString& table, const QString& column) {
    return Bracketed(table) + QLatin1Char('.') + Bracketed(column);
}

// "[a].[k1] = [b].[k1] AND ..." for every key column.
QString KeyJoin(const QString& a, const QString& b, const QStringList& keys) {
    QStringList terms;
    for (const QString& k : keys) {
        terms << Column(a, k) + QStringLiteral(" = ") + Column(b, k);
    }
    return terms.join(QStringLiteral(" AND "));
}

QString AnyDifferent(const QString& a, const QString& b, const QStringList& columns) {
    QStringList terms;
    for (const QString& c : columns) {
        terms << Column(a, c) + QStringLiteral(" IS NOT ") + Column(b, c);
    }
    return terms.join(QStringLiteral(" OR "));
}

// "[c1] = [from].[c1], ..." for an UPDATE ... FROM.
QString AssignFrom(const QString& from, const QStringList& columns) {
    QStringList terms;
    for (const QString& c : columns) {
        terms << Bracketed(c) + QStringLiteral(" = ") + Column(from, c);
    }
    return terms.join(QStringLiteral(", "));
}

// Whether two values of a column are one value, each in the form its side reads it back in:
// equal, or texts that differ only in a date-time's form (the trailing zeros of its fraction,
// a date against its midnight) or in the blanks a fixed-width column pads a text with.
QString SameValue(const QString& a, const QString& b) {
    return QStringLiteral(
               "(%1 IS %2 OR (typeof(%1) = 'text' AND typeof(%2) = 'text' AND (rtrim(%1) = "
               "rtrim(%2) OR (%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' AND %2 GLOB "
               "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' AND julianday(%1) = "
               "julianday(%2)))))")
        .arg(a, b);
}

QString ColumnList(const QStringList& columns) {
    QStringList terms;
    for (const QString& c : columns) {
        terms << Bracketed(c);
    }
    return terms.join(QStringLiteral(", "));
}

QString QualifiedList(const QString& table, const QStringList& columns) {
    QStringList terms;
    for (const QString& c : columns) {
        terms << Column(table, c);
    }
    return terms.join(QStringLiteral(", "));
}

QString Exists(const QString& table, const QString& other, const QStringList& keys) {
    return QStringLiteral("EXISTS (SELECT 1 FROM ") + Bracketed(other) + QStringLiteral(" WHERE ") +
           KeyJoin(table, other, keys) + QLatin1Char(')');
}

// "([k1], [k2]) IN (SELECT [k1], [k2] FROM [other] WHERE SyncStatus = 'state')": the rows
// whose key has that state in the other side, looked up by key from the other side's few
// rows in that state.
QString KeyHasStateIn(const QString& other, const QStringList& keys, const char* state) {
    const QString keyList = ColumnList(keys);
    return QLatin1Char('(') + keyList + QStringLiteral(") IN (SELECT ") + keyList +
           QStringLiteral(" FROM ") + Bracketed(other) + QStringLiteral(" WHERE SyncStatus = '") +
           QLatin1String(state) + QStringLiteral("')");
}

// Runs the statements in one transaction, after `first` with their bound values: a run
// stopped half-way leaves the work tables as they were before the operation, never
// half-marked.
bool RunAll(platform::ado::Connection& local, const QStringList& statements, QString* error,
            const LocalFixes& first = {}) {
    if (!local.BeginTrans()) {
        *error = local.LastError();
        return false;
    }
    platform::ado::BoundCommand command(local.Database());
    for (const LocalFix& fix : first) {
        if (!command.Execute(fix.sql, fix.bound)) {
            *error = command.LastError();
            local.RollbackTrans();
            return false;
        }
    }
    for (const QString& statement : statements) {
        if (!local.Execute(statement)) {
            *error = local.LastError();
            local.RollbackTrans();
            return false;
        }
    }
    if (!local.CommitTrans()) {
        *error = local.LastError();
        return false;
    }
    return true;
}

const QString kSource = QString::fromLatin1(kTblSource);
const QString kDestination = QString::fromLatin1(kTblDestination);

}  // namespace

QString ChangedColumnsTable(const QString& side) {
    return side + QStringLiteral("_changed");
}

QString ChangedColumnsOf(const QString& side, const QStringList& keys) {
    const QString changed = Bracketed(ChangedColumnsTable(side));
    return QStringLiteral("(SELECT %1.SyncColumns FROM %1 WHERE %2)")
        .arg(changed, KeyJoin(ChangedColumnsTable(side), side, keys));
}

namespace {

// "'|' || CASE WHEN <condition of c1> THEN 'c1|' ELSE '' END || ...": the names of the
// columns for which `condition` (the SQL it gives for a column) holds, each followed by "|".
template <typename Condition>
QString NamesWhere(const QStringList& columns, Condition condition) {
    QStringList terms{QStringLiteral("'|'")};
    for (const QString& c : columns) {
        QString literal = c + QLatin1Char('|');
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        terms << QStringLiteral("CASE WHEN %1 THEN '%2' ELSE '' END").arg(condition(c), literal);
    }
    return terms.join(QStringLiteral(" || "));
}

// The names of the columns that differ between [a] and [b].
QString DifferentNames(const QString& a, const QString& b, const QStringList& columns) {
    return NamesWhere(columns, [&](const QString& c) {
        return Column(a, c) + QStringLiteral(" IS NOT ") + Column(b, c);
    });
}

}  // namespace

QStringList ChangedColumnsTableStatements(const QString& side, const QStringList& keys) {
    const QString changed = ChangedColumnsTable(side);
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS [%1] AS SELECT %2, '' AS SyncColumns "
                           "FROM [%3] WHERE 0")
                .arg(changed, ColumnList(keys), side),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [%1_key] ON [%1] (%2)")
                .arg(changed, ColumnList(keys))};
}

QStringList VerifyStatements(const QString& side, const QString& fresh, const QStringList& columns,
                             const QStringList& keys) {
    const QString all = QStringLiteral("[SyncStatus], ") + ColumnList(columns);
    const QString changed = ChangedColumnsTable(side);
    return {
        // Deletions of an unfinished run are forgotten; its new and lost rows go and come
        // back from the fresh copy when still there. Its changes ("U") are kept and sent again.
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'S' WHERE SyncStatus = 'D'").arg(side),
        // A change the other side refused at the last run is a change again.
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'U' WHERE SyncStatus = 'R'").arg(side),
        QStringLiteral("DELETE FROM [%1] WHERE SyncStatus IS NULL OR ").arg(side) +
            StateOtherThan({QStringLiteral("S"), QStringLiteral("U")}),
        // Settled rows that differ from their fresh copy are marked ("C") in one pass; the
        // columns each of them changed are kept for the run's sends (which read them
        // through connections of their own): a column the side did not change is not
        // written to the other side. A change still to send (a stopped run's, or one the
        // other side refused) keeps the columns it changed, and adds those changed since.
        // Then the changed rows, and those still to send, take the side's newest values.
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'C' FROM [%2] WHERE %3 AND "
                       "[%1].SyncStatus = 'S' AND (%4)")
            .arg(side, fresh, KeyJoin(side, fresh, keys), AnyDifferent(side, fresh, columns)),
        QStringLiteral("DELETE FROM [%1] WHERE NOT ").arg(changed) + KeyHasStateIn(side, keys, "U"),
        QStringLiteral("UPDATE [%1] SET SyncColumns = SyncColumns || substr(%2, 2) FROM [%3], "
                       "[%4] WHERE %5 AND %6 AND [%3].SyncStatus = 'U' AND (%7)")
            .arg(changed, DifferentNames(side, fresh, columns), side, fresh,
                 KeyJoin(changed, side, keys), KeyJoin(side, fresh, keys),
                 AnyDifferent(side, fresh, columns)),
        QStringLiteral("INSERT INTO [%1] SELECT %2, %3 FROM [%4], [%5] WHERE [%4].SyncStatus = "
                       "'C' AND %6")
            .arg(changed, QualifiedList(side, keys), DifferentNames(side, fresh, columns), side,
                 fresh, KeyJoin(side, fresh, keys)),
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'U', %2 FROM [%3] WHERE %4 AND "
                       "[%1].SyncStatus IN ('C', 'U') AND ([%1].SyncStatus = 'C' OR %5)")
            .arg(side, AssignFrom(fresh, columns), fresh, KeyJoin(side, fresh, keys),
                 AnyDifferent(side, fresh, columns)),
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'D' WHERE NOT ").arg(side) +
            Exists(side, fresh, keys),
        QStringLiteral("INSERT INTO [%1] (%2) SELECT 'A', %3 FROM [%4] WHERE NOT ")
                .arg(side, all, ColumnList(columns), fresh) +
            Exists(fresh, side, keys),
        // The fresh copy keeps only the new keys. Emptying it whole and copying the few new
        // rows back costs far less than deleting, row by row, the many it shares with the
        // side.
        QStringLiteral("DELETE FROM [%1]").arg(fresh),
        QStringLiteral("INSERT INTO [%1] (%2) SELECT %2 FROM [%3] WHERE SyncStatus = 'A'")
            .arg(fresh, all, side),
    };
}

namespace {

const QString kMerge = QStringLiteral("tbl_conflict_merge");

// "([t].[c] IS NULL OR instr(...) > 0)": whether the changed columns `names` ("|c1|c3|", Null
// for all of them) hold `column`.
QString Names(const QString& names, const QString& column) {
    QString literal = QLatin1Char('|') + column + QLatin1Char('|');
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("(%1 IS NULL OR instr(%1, '%2') > 0)").arg(names, literal);
}

QStringList NonKeys(const QStringList& columns, const QStringList& keys) {
    QStringList kept;
    for (const QString& c : columns) {
        if (!keys.contains(c)) {
            kept << c;
        }
    }
    return kept;
}

}  // namespace

QString OwnValuesTable(const QString& side) {
    return side + QStringLiteral("_own");
}

QStringList OwnValuesRestoreStatements(const QString& side, const QStringList& columns,
                                       const QStringList& keys) {
    const QString own = OwnValuesTable(side);
    const QString changed = ChangedColumnsTable(side);
    const QString keyList = ColumnList(keys);
    QStringList statements;
    const QStringList values = NonKeys(columns, keys);
    statements << QStringLiteral(
                      "UPDATE [%1] SET SyncStatus = 'U'%2 FROM [%3] WHERE %4 AND "
                      "[%1].SyncStatus IN ('U', 'V')")
                      .arg(side,
                           values.isEmpty() ? QString()
                                            : QStringLiteral(", ") + AssignFrom(own, values),
                           own, KeyJoin(side, own, keys))
               << QStringLiteral("DELETE FROM [%1] WHERE (%2) IN (SELECT %2 FROM [%3])")
                      .arg(changed, keyList, own)
               << QStringLiteral(
                      "INSERT INTO [%1] (%2, SyncColumns) SELECT %2, SyncColumns FROM "
                      "[%3] WHERE SyncColumns IS NOT NULL")
                      .arg(changed, keyList, own)
               << QStringLiteral("DELETE FROM [%1]").arg(own);
    return statements;
}

namespace {

// The statements that give back a side's own values and changed columns kept by a run
// stopped after its conflict check; none when no run left them.
QStringList OwnValuesLeftByAStoppedRun(clsGeneralData& profile, platform::ado::Connection& local,
                                       const QString& side, const QStringList& columns,
                                       const QStringList& keys) {
    const QString own = OwnValuesTable(side);
    const QStringList kept = WorkColumns(profile, own);
    if (kept.isEmpty()) {
        return {};
    }
    // Made for other work tables (a field map since changed): made again by the conflict
    // check, what it holds is of no use to these.
    if (kept != columns + QStringList{QStringLiteral("SyncColumns")}) {
        return {QStringLiteral("DROP TABLE [%1]").arg(own)};
    }
    QSqlQuery query(local.Database());
    if (!query.exec(QStringLiteral("SELECT 1 FROM [%1] LIMIT 1").arg(own)) || !query.next()) {
        return {};
    }
    return OwnValuesRestoreStatements(side, columns, keys);
}

}  // namespace

void VerifyRecords(clsGeneralData& profile, bool destinationSide, QString& error) {
    error.clear();
    const QString side = destinationSide ? kDestination : kSource;
    const QString fresh = QString::fromLatin1(destinationSide ? kTblDestTmp : kTblSourceTmp);
    platform::ado::Connection* local = profile.cnnLocal(&error);
    QString failure;
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    if (local == nullptr) {
        failure = error;
    } else if (keys.isEmpty()) {
        failure = QStringLiteral("the work database has no key columns");
    } else if (const QStringList columns = WorkColumns(profile, side);
               !RunAll(*local,
                       ChangedColumnsTableStatements(side, keys) +
                           OwnValuesLeftByAStoppedRun(profile, *local, side, columns, keys) +
                           VerifyStatements(side, fresh, columns, keys),
                       &failure)) {
    } else {
        return;
    }
    error = QStringLiteral("SyncStepA_optimized() - ") + failure;
}

QStringList ConflictMarkStatements(const QString& loser, const QString& winner,
                                   const QStringList& columns, const QStringList& keys) {
    const QString conflicts = QString::fromLatin1(kTblConflictTmp);
    const QString loserChanged = ChangedColumnsTable(loser);
    const QString winnerChanged = ChangedColumnsTable(winner);
    const QStringList values = NonKeys(columns, keys);
    const auto mark = [&](const QString& table, const char* to, const char* from) {
        return QStringLiteral(
                   "UPDATE [%1] SET SyncStatus = '%2' FROM [%3] WHERE %4 AND [%1].SyncStatus = "
                   "'%5'")
            .arg(table, QLatin1String(to), conflicts, KeyJoin(table, conflicts, keys),
                 QLatin1String(from));
    };
    // The columns the loser changed and the winner did not: "|c2|" ("|" for none).
    const QString rest = NamesWhere(values, [&](const QString& c) {
        return Names(Column(loserChanged, QStringLiteral("SyncColumns")), c) +
               QStringLiteral(" AND NOT ") +
               Names(Column(winnerChanged, QStringLiteral("SyncColumns")), c);
    });
    // Each side's row takes only what the other sends it: a column neither sends keeps each
    // side's own value, as that side holds it, so that a side the run does not write is not
    // found changed by the next run.
    QStringList takeWinners;
    QStringList takeMerged;
    for (const QString& c : values) {
        QString literal = QLatin1Char('|') + c + QLatin1Char('|');
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        takeWinners << QStringLiteral("%1 = CASE WHEN %2 THEN %3 ELSE %4 END")
                           .arg(Bracketed(c),
                                Names(Column(winnerChanged, QStringLiteral("SyncColumns")), c),
                                Column(winner, c), Column(loser, c));
        takeMerged << QStringLiteral(
                          "%1 = CASE WHEN instr(%2.SyncColumns, '%3') > 0 THEN %4 "
                          "ELSE %5 END")
                          .arg(Bracketed(c), Bracketed(kMerge), literal, Column(loser, c),
                               Column(winner, c));
    }
    const QString keyList = ColumnList(keys);
    QStringList statements = {
        // A deletion on the winning side takes the row from both sides: the loser's change
        // stays where it is until the deletion reaches it. Led by the few deleted keys ("+":
        // not by the state index, which a first run's new rows fill).
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'V' WHERE +SyncStatus = 'U' AND ").arg(loser) +
            KeyHasStateIn(winner, keys, "D"),
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'B' WHERE +SyncStatus = 'A' AND ").arg(loser) +
            KeyHasStateIn(winner, keys, "D"),
        // A deletion on the losing side does not take the winner's change: the winner's row
        // goes back to it whole, as a new row.
        QStringLiteral("UPDATE [%1] SET SyncStatus = 'A' WHERE +SyncStatus = 'U' AND ")
                .arg(winner) +
            KeyHasStateIn(loser, keys, "D"),
        QStringLiteral("DELETE FROM [%1] WHERE SyncStatus = 'D' AND ").arg(loser) +
            KeyHasStateIn(winner, keys, "A"),
        // New on both sides: the winner's row, whole, goes to both.
        mark(loser, "B", "A"),
        mark(winner, "U", "A"),
        // Led by the winner's few changed rows.
        QStringLiteral("DELETE FROM [%1] WHERE EXISTS (SELECT 1 FROM [%2] WHERE %3 AND "
                       "[%2].SyncStatus = 'B')")
            .arg(winnerChanged, loser, KeyJoin(loser, winnerChanged, keys)),
        // Changed on both sides: each side keeps its changes of the columns the other did not
        // change, and the winner's change of a column both changed goes to both. Both rows
        // take the merged values; the loser sends only the columns the winner left alone.
        QStringLiteral("DROP TABLE IF EXISTS [%1]").arg(kMerge),
        // Led by the loser's few changed rows, through its state index.
        QStringLiteral("CREATE TABLE [%1] AS SELECT %2, %3 AS SyncColumns FROM [%4] JOIN [%5] ON "
                       "%6 JOIN [%7] ON %8 LEFT JOIN [%9] ON %10 LEFT JOIN [%11] ON %12 WHERE "
                       "[%4].SyncStatus = 'U' AND +[%7].SyncStatus = 'U'")
            .arg(kMerge, QualifiedList(loser, keys), rest, loser, conflicts,
                 KeyJoin(loser, conflicts, keys), winner, KeyJoin(winner, loser, keys),
                 loserChanged, KeyJoin(loserChanged, loser, keys), winnerChanged)
            .arg(KeyJoin(winnerChanged, loser, keys)),
        QStringLiteral("CREATE UNIQUE INDEX [%1_key] ON [%1] (%2)").arg(kMerge, keyList),
    };
    // Before both rows take the merged values, each side's own values and changed columns
    // are kept aside until the run settles: a run stopped before then leaves the next one
    // each side's rows as that side changed them, not a merge whose half may not be sent.
    // The table stays from run to run (empty once a run settles): no change of the work
    // database's schema at each run.
    for (const QString& side : {loser, winner}) {
        const QString own = OwnValuesTable(side);
        const QString changed = ChangedColumnsTable(side);
        statements << QStringLiteral(
                          "CREATE TABLE IF NOT EXISTS [%1] AS SELECT %2, '' AS "
                          "SyncColumns FROM [%3] WHERE 0")
                          .arg(own, ColumnList(columns), side)
                   << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS [%1_key] ON [%1] (%2)")
                          .arg(own, keyList)
                   << QStringLiteral("DELETE FROM [%1]").arg(own)
                   << QStringLiteral(
                          "INSERT INTO [%1] (%2, SyncColumns) SELECT %3, %4 FROM [%5] "
                          "JOIN [%6] ON %7 LEFT JOIN [%8] ON %9")
                          .arg(own, ColumnList(columns), QualifiedList(side, columns),
                               Column(changed, QStringLiteral("SyncColumns")), kMerge, side,
                               KeyJoin(side, kMerge, keys), changed)
                          .arg(KeyJoin(changed, side, keys));
    }
    // A column both sides changed to the same value is in step: the winner does not send it
    // either, and a winner left with nothing to send is "V" too. A run stopped after one side
    // got the other's change finds that column so on both sides, and writes it again nowhere.
    const QString winnerOwn = OwnValuesTable(winner);
    const QString loserOwn = OwnValuesTable(loser);
    const QString toSend = NamesWhere(values, [&](const QString& c) {
        return QStringLiteral("%1 AND NOT (%2 AND %3)")
            .arg(Names(Column(winnerChanged, QStringLiteral("SyncColumns")), c),
                 Names(Column(loserOwn, QStringLiteral("SyncColumns")), c),
                 SameValue(Column(loserOwn, c), Column(winnerOwn, c)));
    });
    statements << QStringLiteral(
                      "UPDATE [%1] SET SyncColumns = %2 FROM [%3] JOIN [%4] ON %5 "
                      "WHERE %6")
                      .arg(winnerChanged, toSend, winnerOwn, loserOwn,
                           KeyJoin(loserOwn, winnerOwn, keys),
                           KeyJoin(winnerChanged, winnerOwn, keys))
               << QStringLiteral(
                      "UPDATE [%1] SET SyncStatus = 'V' FROM [%2] WHERE %3 AND "
                      "[%2].SyncColumns = '|' AND [%1].SyncStatus = 'U'")
                      .arg(winner, winnerChanged, KeyJoin(winner, winnerChanged, keys));
    if (!takeWinners.isEmpty()) {
        statements << QStringLiteral(
                          "UPDATE [%1] SET %2 FROM [%3] JOIN [%4] ON %5 LEFT JOIN [%6] ON %7 "
                          "WHERE %8")
                          .arg(loser, takeWinners.join(QStringLiteral(", ")), kMerge, winner,
                               KeyJoin(winner, kMerge, keys), winnerChanged,
                               KeyJoin(winnerChanged, kMerge, keys), KeyJoin(loser, kMerge, keys))
                   << QStringLiteral("UPDATE [%1] SET %2 FROM [%3] JOIN [%4] ON %5 WHERE %6")
                          .arg(winner, takeMerged.join(QStringLiteral(", ")), kMerge, loser,
                               KeyJoin(loser, kMerge, keys), KeyJoin(winner, kMerge, keys));
    }
    statements << QStringLiteral(
                      "INSERT OR REPLACE INTO [%1] (%2, SyncColumns) SELECT %2, "
                      "SyncColumns FROM [%3] WHERE SyncColumns <> '|'")
                      .arg(loserChanged, keyList, kMerge)
               << QStringLiteral(
                      "UPDATE [%1] SET SyncStatus = 'V' FROM [%2] WHERE %3 AND "
                      "[%2].SyncColumns = '|'")
                      .arg(loser, kMerge, KeyJoin(loser, kMerge, keys));
    return statements;
}

namespace {

QString Said(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

QString ValueText(const QVariant& value) {
    return value.isNull() ? QStringLiteral("Null") : value.toString();
}

// "k1 = v1, k2 = v2" of the row's first `keys.size()` values from `first`.
QString KeyText(const QSqlQuery& query, const QStringList& keys, int first) {
    QStringList terms;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        terms << keys[i] + QStringLiteral(" = ") + ValueText(query.value(first + int(i)));
    }
    return terms.join(QStringLiteral(", "));
}

bool ChangedIn(const QVariant& names, const QString& column) {
    return names.isNull() ||
           names.toString().contains(QLatin1Char('|') + column + QLatin1Char('|'));
}

// What the conflict rule is about to discard, each named in the log under `heading`; the
// number of values and rows discarded. Only the few conflicting rows are read.
class DiscardedChanges {
  public:
    DiscardedChanges(platform::ado::Connection& local, const QString& loser, const QString& winner,
                     const QStringList& columns, const QStringList& keys)
        : local_(local),
          loser_(loser),
          winner_(winner),
          values_(NonKeys(columns, keys)),
          keys_(keys) {}

    qint64 name() {
        return values() +
               rows(Said("strconflittomodifiche",
                         "Record cambiati sul lato %1 e cancellati sul lato %2, che "
                         "prevale: le modifiche sono scartate e il record è "
                         "cancellato:"),
                    QStringLiteral("SyncStatus IN ('A', 'U') AND ") +
                        KeyHasStateIn(winner_, keys_, "D")) +
               rows(Said("strconflittocancellazioni",
                         "Record cancellati sul lato %1 e cambiati sul lato %2, che prevale: la "
                         "cancellazione è scartata e il record resta:"),
                    QStringLiteral("SyncStatus = 'D' AND EXISTS (SELECT 1 FROM [%1] WHERE %2 AND "
                                   "[%1].SyncStatus IN ('A', 'U'))")
                        .arg(winner_, KeyJoin(winner_, loser_, keys_)));
    }

  private:
    // A column both sides changed to different values: the loser's value. A row new on
    // the losing side changed every column; one whose changes are not known (a change the
    // other side refused at an earlier run) none that the winner changed in this run.
    qint64 values() {
        const QString conflicts = QString::fromLatin1(kTblConflictTmp);
        const QString loserChanged = ChangedColumnsTable(loser_);
        const QString winnerChanged = ChangedColumnsTable(winner_);
        QSqlQuery query(local_.Database());
        query.setForwardOnly(true);
        const QString sql =
            QStringLiteral(
                "SELECT %1, %2, %3, %4, %5, %6 FROM [%7] JOIN [%8] ON %9 JOIN [%10] ON "
                "%11 LEFT JOIN [%12] ON %13 LEFT JOIN [%14] ON %15 WHERE %1 IN ('A', "
                "'U') AND [%10].SyncStatus IN ('A', 'U') AND (%16) ORDER BY %4")
                .arg(Column(loser_, QStringLiteral("SyncStatus")),
                     Column(loserChanged, QStringLiteral("SyncColumns")),
                     Column(winnerChanged, QStringLiteral("SyncColumns")),
                     QualifiedList(loser_, keys_), QualifiedList(loser_, values_), DifferentFlags(),
                     conflicts, loser_, KeyJoin(loser_, conflicts, keys_))
                .arg(winner_, KeyJoin(winner_, conflicts, keys_), loserChanged,
                     KeyJoin(loserChanged, conflicts, keys_), winnerChanged,
                     KeyJoin(winnerChanged, conflicts, keys_),
                     values_.isEmpty() ? QStringLiteral("0")
                                       : AnyDifferent(loser_, winner_, values_));
        if (!query.exec(sql)) {
            WriteLog(QStringLiteral("CheckConflicts:\r\n") + query.lastError().text());
            return 0;
        }
        const int first = 3 + int(keys_.size());
        const int count = int(values_.size());
        QStringList lines;
        while (query.next()) {
            const bool newRow = query.value(0).toString() == QLatin1String("A");
            for (int i = 0; i < count; ++i) {
                const QString& c = values_[i];
                const QVariant lost = query.value(first + i);
                const bool differ = query.value(first + count + i).toInt() != 0;
                const bool loserChanged =
                    query.value(1).isNull() ? newRow : ChangedIn(query.value(1), c);
                if (differ && loserChanged && ChangedIn(query.value(2), c)) {
                    lines << KeyText(query, keys_, 3) + QStringLiteral(": ") + c +
                                 QStringLiteral(" = ") + ValueText(lost);
                }
            }
        }
        if (!lines.isEmpty()) {
            WriteLog(Said("strconflittovalori",
                          "Valori cambiati da entrambi i lati: prevale il lato %1, questi valori "
                          "del lato %2 sono scartati (chiave: colonna = valore):")
                         .arg(ConflictSideWord(winner_), ConflictSideWord(loser_)) +
                     QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")));
        }
        return lines.size();
    }

    // Per value column, whether the loser's value and the winner's are different values.
    QString DifferentFlags() const {
        QStringList flags;
        for (const QString& c : values_) {
            flags << QStringLiteral("NOT ") + SameValue(Column(loser_, c), Column(winner_, c));
        }
        return flags.join(QStringLiteral(", "));
    }

    // The loser's rows that `condition` picks.
    qint64 rows(const QString& heading, const QString& condition) {
        QSqlQuery query(local_.Database());
        query.setForwardOnly(true);
        const QString sql = QStringLiteral("SELECT %1 FROM [%2] WHERE %3 ORDER BY %1")
                                .arg(QualifiedList(loser_, keys_), loser_, condition);
        if (!query.exec(sql)) {
            WriteLog(QStringLiteral("CheckConflicts:\r\n") + query.lastError().text());
            return 0;
        }
        QStringList lines;
        while (query.next()) {
            lines << KeyText(query, keys_, 0);
        }
        if (!lines.isEmpty()) {
            WriteLog(heading.arg(ConflictSideWord(loser_), ConflictSideWord(winner_)) +
                     QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")));
        }
        return lines.size();
    }

    platform::ado::Connection& local_;
    const QString loser_;
    const QString winner_;
    const QStringList values_;
    const QStringList keys_;
};

}  // namespace

QString ConflictSideWord(const QString& table) {
    return table == kSource ? Said("strlatos", "sorgente") : Said("strlatod", "destinazione");
}

void CheckConflicts(clsGeneralData& profile, QString& error) {
    platform::ado::Connection* local = profile.cnnLocal(&error);
    if (local == nullptr) {
        return;
    }
    const QString conflict = QString::fromLatin1(kTblConflict);
    const QString conflicts = QString::fromLatin1(kTblConflictTmp);
    const QStringList keys = WorkColumns(profile, conflict);
    if (keys.isEmpty()) {
        error = QStringLiteral("the work database has no key columns");
        return;
    }
    const QString keyList = ColumnList(keys);
    const QString pending = StateOtherThan({QStringLiteral("S"), QStringLiteral("D")});
    const QStringList collect = {
        QStringLiteral("DELETE FROM [%1]").arg(conflict),
        QStringLiteral("INSERT INTO [%1] (SyncStatus, %2) SELECT SyncStatus, %2 FROM [%3] WHERE ")
                .arg(conflict, keyList, kSource) +
            pending,
        QStringLiteral("INSERT INTO [%1] (SyncStatus, %2) SELECT SyncStatus, %2 FROM [%3] WHERE ")
                .arg(conflict, keyList, kDestination) +
            pending,
        QStringLiteral("DROP TABLE IF EXISTS [%1]").arg(conflicts),
        // Keyed, so that marking the losers looks each conflicting key up by its index.
        QStringLiteral("CREATE TABLE [%1] AS SELECT %2 FROM [%3] GROUP BY %2 HAVING COUNT(*) > 1")
            .arg(conflicts, keyList, conflict),
        QStringLiteral("CREATE UNIQUE INDEX [%1_key] ON [%1] (%2)").arg(conflicts, keyList),
    };
    const bool sourceWins = profile.Priority() == 0;
    const QString& loser = sourceWins ? kDestination : kSource;
    const QString& winner = sourceWins ? kSource : kDestination;
    const QStringList columns = WorkColumns(profile, kDestination);
    QString failure;
    if (!RunAll(*local, collect, &failure)) {
        error = failure;
        return;
    }
    const qint64 discarded = DiscardedChanges(*local, loser, winner, columns, keys).name();
    if (!RunAll(*local, ConflictMarkStatements(loser, winner, columns, keys), &failure)) {
        error = failure;
        return;
    }
    TallyEditsDiscarded(discarded);
}

QStringList MirrorStatements(const QStringList& columns, const QStringList& keys) {
    const QString& s = kSource;
    const QString& d = kDestination;
    const QString cols = ColumnList(columns);
    const auto takeChange = [&](const QString& to, const QString& from) {
        return QStringList{
            // A row new here whose key the other side already holds is a change.
            QStringLiteral("UPDATE [%1] SET SyncStatus = 'U' WHERE SyncStatus = 'A' AND ")
                    .arg(from) +
                Exists(from, to, keys),
            // A row whose change the other side refused keeps it, to send it again.
            QStringLiteral("UPDATE [%1] SET SyncStatus = 'S', %2 FROM [%3] WHERE %4 AND "
                           "[%3].SyncStatus = 'U' AND +[%1].SyncStatus <> 'R'")
                .arg(to, AssignFrom(from, columns), from, KeyJoin(to, from, keys)),
        };
    };
    QStringList statements = {
        QStringLiteral("DELETE FROM [%1] WHERE ").arg(s) + KeyHasStateIn(d, keys, "D"),
        QStringLiteral("DELETE FROM [%1] WHERE ").arg(d) + KeyHasStateIn(s, keys, "D"),
    };
    statements << takeChange(s, d) << takeChange(d, s);
    statements
        << QStringLiteral(
               "INSERT INTO [%1] (%2, SyncStatus) SELECT %2, 'B' FROM [%3] WHERE SyncStatus = 'A'")
               .arg(s, cols, d)
        << QStringLiteral(
               "INSERT INTO [%1] (%2, SyncStatus) SELECT %2, 'A' FROM [%3] WHERE SyncStatus = 'A'")
               .arg(d, cols, s);
    return statements;
}

bool BeforeFinishCorectly(clsGeneralData& profile) {
    if (profile.ProfileType() == 0) {
        return true;
    }
    QString failure;
    platform::ado::Connection* local = profile.cnnLocal(&failure);
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    if (local != nullptr &&
        RunAll(*local, MirrorStatements(WorkColumns(profile, kDestination), keys), &failure)) {
        return true;
    }
    WriteLog(QStringLiteral("BeforeFinishCorectly:\r\n") + failure);
    return false;
}

QStringList FinishStatements(const QString& side, bool newRows, bool changedRows,
                             bool deletedRows) {
    QStringList statements;
    if (newRows) {
        statements << QStringLiteral(
                          "UPDATE [%1] SET SyncStatus = 'S' WHERE SyncStatus IN ('A', 'B')")
                          .arg(side);
    }
    if (changedRows) {
        statements << QStringLiteral(
                          "UPDATE [%1] SET SyncStatus = 'S' WHERE SyncStatus IN ('U', 'V')")
                          .arg(side);
    }
    if (deletedRows) {
        statements << QStringLiteral("DELETE FROM [%1] WHERE SyncStatus = 'D'").arg(side);
    }
    return statements;
}

bool FinishCorectly(clsGeneralData& profile, bool destinationSide, bool newRows, bool changedRows,
                    bool deletedRows) {
    const QStringList statements = FinishStatements(destinationSide ? kDestination : kSource,
                                                    newRows, changedRows, deletedRows);
    QString failure;
    platform::ado::Connection* local = profile.cnnLocal(&failure);
    if (local != nullptr && RunAll(*local, statements, &failure)) {
        return true;
    }
    WriteLog(QStringLiteral("FinishCorectly:\r\n") + failure);
    return false;
}

QStringList ReadBackStatements(const QString& side, const QString& fresh,
                               const QStringList& columns, const QStringList& keys) {
    // Led by the fresh copy's few rows, each side row looked up by its key: not by the state
    // index (nearly every row is settled), hence the "+".
    return {QStringLiteral("UPDATE [%1] SET %2 FROM [%3] WHERE (%6) IN (SELECT %7 FROM [%3]) AND "
                           "%4 AND +[%1].SyncStatus = 'S' AND (%5)")
                .arg(side, AssignFrom(fresh, columns), fresh, KeyJoin(side, fresh, keys),
                     AnyDifferent(side, fresh, columns), QualifiedList(side, keys),
                     ColumnList(keys))};
}

bool SettleRun(clsGeneralData& profile, const LocalFixes& localFixes, const ReadBack& readBack) {
    const bool twoWay = profile.ProfileType() > 0;
    const QStringList columns = WorkColumns(profile, kDestination);
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    QStringList statements;
    if (twoWay) {
        statements << MirrorStatements(columns, keys);
        // Both sides hold what the run sent: the own values kept for a stopped run go.
        for (const QString& side : {kSource, kDestination}) {
            statements << QStringLiteral("DELETE FROM [%1]").arg(OwnValuesTable(side));
        }
    }
    statements << FinishStatements(kSource, true, true, true);
    if (twoWay) {
        statements << FinishStatements(kDestination, true, true, true);
    }
    // A side written by the run holds what it stored, which may differ from what was sent (a
    // float keeps fewer digits, a char column no trailing blanks): its table takes that, so
    // that the next run does not see a change that nobody made and carry it back.
    QStringList delivered;
    const auto readFrom = [&](const QString& side, bool destination, bool fromDelivered) {
        const QString stored = fromDelivered
                                   ? DeliveredTable(destination)
                                   : QString::fromLatin1(destination ? kTblDestTmp : kTblSourceTmp);
        statements << ReadBackStatements(side, stored, columns, keys);
        if (fromDelivered) {
            delivered << stored;
        }
    };
    if (readBack.source) {
        readFrom(kSource, false, readBack.sourceDelivered);
    }
    if (readBack.destination) {
        readFrom(kDestination, true, readBack.destinationDelivered);
    }
    // What the sends delivered is settled: a run stopped from here on has nothing to take.
    if (readBack.source || readBack.destination) {
        statements << ForgetSendsBegunStatement();
    }
    QString failure;
    platform::ado::Connection* local = profile.cnnLocal(&failure);
    if (local != nullptr && RunAll(*local, statements, &failure, localFixes)) {
        KillPoint("run-settled");  // the delivery file not emptied yet
        // Emptied once the notes are gone, which no transaction over both files could do at
        // once (each commits on its own): without the notes no run reads them again.
        if (!delivered.isEmpty()) {
            EmptyDeliveryTables(*local, delivered);
        }
        return true;
    }
    WriteLog(QStringLiteral("SettleRun:\r\n") + failure);
    return false;
}

bool HasRowsToSend(clsGeneralData& profile, bool destinationSide) {
    platform::ado::Connection* local = profile.cnnLocal();
    if (local == nullptr) {
        return false;
    }
    // Through the state index: the few rows not settled.
    platform::ado::Recordset rs;
    return rs.Open(QStringLiteral("SELECT 1 FROM [%1] WHERE SyncStatus IN ('A', 'U', 'D') LIMIT 1")
                       .arg(destinationSide ? kDestination : kSource),
                   *local) &&
           !rs.Eof();
}
