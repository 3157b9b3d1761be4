#include "corvane/engine/exploration_marks.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "corvane/engine/list_builders.h"
#include "corvane/engine/sqlite_rows.h"
#include "platform/jet/sqlite_handle.h"

namespace {

bool onePassAllowed = true;

// The pass reads and writes rows by their rowid; a column of that name would hide it.
bool hidesRowid(const QString& column) {
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// What the pass found of a local row that meets its source row.
struct Found {
    qint64 local = 0;
    qint64 work = 0;
    quint64 groups = 0;  // bit g: the values of column group g differ
};

// The state of a local row, as one number: bit 0 it may be marked gone, bit 1 it is
// examined for changes, bit 2 it may come back; kUnsent, an unsent row the run clears.
constexpr int kMayGo = 1;
constexpr int kExamined = 2;
constexpr int kMayComeBack = 4;
constexpr int kUnsent = 8;

// True when the local copy's status compares byte for byte, as the pass reads it.
bool statusComparesBytes(sqlite3* db, const QString& table) {
    const char* collation = nullptr;
    return sqlite3_table_column_metadata(db, nullptr, table.toUtf8().constData(), "SyncStatus",
                                         nullptr, &collation, nullptr, nullptr,
                                         nullptr) == SQLITE_OK &&
           collation != nullptr && qstricmp(collation, "BINARY") == 0;
}

class Pass {
  public:
    Pass(const ExplorationNames& n, sqlite3* db) : n_(n), db_(db) {}

    MarksInOnePass run(QString& errorText, std::vector<qint64>* leftTheSource) {
        const QList<QList<SyncColumn>> groups = columnGroups(n_.compared);
        if (db_ == nullptr || groups.size() > 64 || !statusComparesBytes(db_, n_.table)) {
            return MarksInOnePass::GivenWay;
        }
        for (const QString& c : n_.allColumns) {
            if (hidesRowid(c)) {
                return MarksInOnePass::GivenWay;
            }
        }
        keyIsWorkRowid_ = keyIsWorkRowid();
        const QString t = bracketName(n_.table);
        const QString w = n_.workTable;
        // Every statement is ready before anything is written: a table the pass cannot
        // handle (one without rowids) gives way with the local copy untouched.
        SqliteStatement find, clear, gone, insert, workRows, workCount;
        std::vector<SqliteStatement> changed(static_cast<std::size_t>(groups.size()));
        if (!prepare(find, findStatement(groups)) ||
            !prepare(clear,
                     QStringLiteral("delete from ") + t + QStringLiteral(" where rowid = ?")) ||
            !prepare(gone, QStringLiteral("update ") + t +
                               QStringLiteral(" set SyncStatus = 'D' where rowid = ?")) ||
            !prepare(insert, insertStatement()) ||
            !prepare(workRows, QStringLiteral("select rowid from ") + w +
                                   QStringLiteral(" order by rowid")) ||
            !prepare(workCount, QStringLiteral("select count(*) from ") + w)) {
            return MarksInOnePass::GivenWay;
        }
        for (qsizetype g = 0; g < groups.size(); ++g) {
            if (!prepare(changed[static_cast<std::size_t>(g)], updateStatement(groups[g]))) {
                return MarksInOnePass::GivenWay;
            }
        }

        // The reading: nothing is written while it runs.
        const int flags = static_cast<int>(groups.size());
        std::vector<qint64> cleared, goneRows;
        std::vector<Found> changes, comebacks;
        // The work-table rowids whose key a local row keeps. Rowids may lie far apart (a
        // key that is the rowid), so they are listed, not flagged in a table of them all.
        std::vector<qint64> kept;
        qint64 previous = 0;
        bool first = true;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(find.get())) == SQLITE_ROW) {
            Found row;
            row.local = sqlite3_column_int64(find.get(), 0);
            const bool met = sqlite3_column_type(find.get(), 1) != SQLITE_NULL;
            row.work = sqlite3_column_int64(find.get(), 1);
            const int state = stateOf(find.get(), 2);
            if (!first && row.local == previous) {
                // A local row meets two source rows: the statements pick one of them, as
                // SQLite pleases; they alone may go on.
                return MarksInOnePass::GivenWay;
            }
            first = false;
            previous = row.local;
            if (state & kUnsent) {
                cleared.push_back(row.local);
                continue;
            }
            if (!met) {
                if (leftTheSource && (state & (kMayGo | kMayComeBack))) {
                    leftTheSource->push_back(row.local);
                }
                // A row already gone keeps its mark: marking it again changes nothing.
                if ((state & kMayGo) && !(state & kMayComeBack)) {
                    goneRows.push_back(row.local);
                }
                continue;
            }
            kept.push_back(row.work);
            for (int g = 0; g < flags; ++g) {
                if (sqlite3_column_int(find.get(), 3 + g) != 0) {
                    row.groups |= quint64(1) << g;
                }
            }
            if (row.groups != 0 && (state & kExamined)) {
                changes.push_back(row);
            } else if (row.groups != 0 && (state & kMayComeBack)) {
                comebacks.push_back(row);
            }
        }
        if (step != SQLITE_DONE) {
            return failed(errorText);
        }
        sqlite3_reset(find.get());

        // The writing, in the order of the phases: unsent rows cleared, changes marked, rows
        // gone from the source marked, rows back marked new, then the new rows.
        for (const qint64 local : cleared) {
            if (!runWith(clear.get(), {local})) {
                return failed(errorText);
            }
        }
        if (!markFound(changes, QByteArrayLiteral("U"), changed) ||
            !markGone(goneRows, gone.get())) {
            return failed(errorText);
        }
        if (!markFound(comebacks, QByteArrayLiteral("A"), changed)) {
            return failed(errorText);
        }
        if (!std::is_sorted(kept.begin(), kept.end())) {
            std::sort(kept.begin(), kept.end());
        }
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        // When every work row met a local row, none is new: the work table is not read
        // again.
        if (sqlite3_step(workCount.get()) != SQLITE_ROW) {
            return failed(errorText);
        }
        const bool anyNew = sqlite3_column_int64(workCount.get(), 0) != qint64(kept.size());
        sqlite3_reset(workCount.get());
        auto next = kept.cbegin();
        while (anyNew && (step = sqlite3_step(workRows.get())) == SQLITE_ROW) {
            const qint64 work = sqlite3_column_int64(workRows.get(), 0);
            // Both in rising order: one walk along the kept rowids.
            while (next != kept.cend() && *next < work) {
                ++next;
            }
            const bool taken = next != kept.cend() && *next == work;
            if (!taken && !runWith(insert.get(), {work})) {
                return failed(errorText);
            }
        }
        if (anyNew && step != SQLITE_DONE) {
            return failed(errorText);
        }
        return MarksInOnePass::Marked;
    }

  private:
    bool prepare(SqliteStatement& statement, const QString& sql) {
        return statement.prepare(db_, sql.toUtf8());
    }

    // Rows the web changed are compared with the source unless the source wins or they are
    // owed to it.
    bool webRowsExamined() const { return !n_.remoteWins && !n_.writesBack; }

    // The state of the local row `row` stands on, as the phase statements' lists of states
    // see it: texts byte for byte, a Null in none and outside none, any other value in none.
    int stateOf(sqlite3_stmt* row, int column) const {
        switch (sqlite3_column_type(row, column)) {
            case SQLITE_NULL:
                return 0;
            case SQLITE_TEXT:
                break;
            default:
                return kMayGo;
        }
        const auto* text = sqlite3_column_text(row, column);
        const bool one = sqlite3_column_bytes(row, column) == 1;
        auto is = [&](char state) { return one && text[0] == state; };
        if (is('A') || is('U')) {
            return kUnsent;
        }
        int state = is('W') || is('R') ? 0 : kMayGo;
        if (is('S') || (is('W') && webRowsExamined())) {
            state |= kExamined;
        }
        if (is('D') || is('R')) {
            state |= kMayComeBack;
        }
        return state;
    }

    // The local rows joined with the work table, each with its status and,
    // for a row that meets its source row, one flag per column group: its values differ,
    // byte for byte for an examined row, ignoring case for a row that may come back. The
    // conditions are the phase statements' own, the unsent rows aside.
    QString findStatement(const QList<QList<SyncColumn>>& groups) const {
        const QString t = bracketName(n_.table);
        const QString w = n_.workTable;
        const QString status = t + QStringLiteral(".SyncStatus");
        // The unsent states ('A', 'U') are left out of both lists: their rows are cleared,
        // whatever their flags. Lists of one or two states cost SQLite a comparison each,
        // longer ones a search of a table it builds for them, row by row.
        const QString examined = status + (webRowsExamined() ? QStringLiteral(" in ('S', 'W')")
                                                             : QStringLiteral(" = 'S'"));
        const QString comesBack = status + QStringLiteral(" in ('D', 'R')");
        QString sql = QStringLiteral("select ") + t + QStringLiteral(".rowid, ") + w +
                      QStringLiteral(".rowid, ") + status;
        // A chain of cases stops at the first difference and, unlike a chain of "or",
        // leaves no truth value to combine for each column.
        auto differs = [&](const QList<SyncColumn>& group, bool ignoringCase) {
            QString chain = QStringLiteral("case");
            for (const QString& term : sqliteGroupDifferences(n_, group, ignoringCase)) {
                chain += QStringLiteral(" when ") + term + QStringLiteral(" then 1");
            }
            return chain + QStringLiteral(" else 0 end");
        };
        for (const QList<SyncColumn>& group : groups) {
            sql += QStringLiteral(", case when ") + w +
                   QStringLiteral(".rowid is null then 0 when ") + examined +
                   QStringLiteral(" then ") + differs(group, false) + QStringLiteral(" when ") +
                   comesBack + QStringLiteral(" then ") + differs(group, true) +
                   QStringLiteral(" else 0 end");
        }
        return sql + QStringLiteral(" from ") + t + QStringLiteral(" left join ") + w +
               QStringLiteral(" on ") + sqliteKeyJoin(n_);
    }

    // A local row given the state ?1 and the values of one column group from the work
    // table's row ?3. A key that is the work table's rowid is left out: the work table was
    // made so only for a local key column that compares as a number, and a local key equal
    // to a whole number is that same whole number, so writing it again would change
    // nothing but cost the key's index an entry out and in.
    QString updateStatement(const QList<SyncColumn>& group) const {
        QStringList targets, values;
        for (const SyncColumn& c : group) {
            if (keyIsWorkRowid_ && n_.keys.contains(c.name)) {
                continue;
            }
            targets.append(bracketName(c.name));
            values.append(bracketName(c.name));
        }
        if (targets.isEmpty()) {
            return QStringLiteral("update ") + bracketName(n_.table) +
                   QStringLiteral(" set SyncStatus = ?1 where rowid = ?2");
        }
        return QStringLiteral("update ") + bracketName(n_.table) +
               QStringLiteral(" set SyncStatus = ?1, (") + targets.join(QStringLiteral(", ")) +
               QStringLiteral(") = (select ") + values.join(QStringLiteral(", ")) +
               QStringLiteral(" from ") + n_.workTable +
               QStringLiteral(" where rowid = ?3) where rowid = ?2");
    }

    // The work table's row ?1 into the local copy as new.
    QString insertStatement() const {
        QStringList targets{QStringLiteral("SyncStatus")};
        QStringList values{QStringLiteral("'A'")};
        for (const QString& c : n_.allColumns) {
            if (c != QLatin1String("SyncStatus")) {
                targets.append(bracketName(c));
                values.append(bracketName(c));
            }
        }
        return QStringLiteral("insert into ") + bracketName(n_.table) + QStringLiteral(" (") +
               targets.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
               values.join(QStringLiteral(", ")) + QStringLiteral(" from ") + n_.workTable +
               QStringLiteral(" where rowid = ?1");
    }

    // Runs `statement` with `rowids` for its parameters from `first` on.
    static bool runWith(sqlite3_stmt* statement, std::initializer_list<qint64> rowids,
                        int first = 1) {
        int parameter = first;
        for (const qint64 rowid : rowids) {
            sqlite3_bind_int64(statement, parameter++, rowid);
        }
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }

    bool markFound(const std::vector<Found>& rows, const QByteArray& state,
                   std::vector<SqliteStatement>& updates) {
        for (const Found& row : rows) {
            for (std::size_t g = 0; g < updates.size(); ++g) {
                if ((row.groups & (quint64(1) << g)) == 0) {
                    continue;
                }
                sqlite3_stmt* update = updates[g].get();
                sqlite3_bind_text(update, 1, state.constData(), 1, SQLITE_STATIC);
                if (!runWith(update, {row.local, row.work}, 2)) {
                    return false;
                }
            }
        }
        return true;
    }

    bool markGone(const std::vector<qint64>& rows, sqlite3_stmt* gone) {
        for (const qint64 local : rows) {
            if (!runWith(gone, {local})) {
                return false;
            }
        }
        return true;
    }

    MarksInOnePass failed(QString& errorText) const {
        errorText = QString::fromUtf8(sqlite3_errmsg(db_));
        return MarksInOnePass::Failed;
    }

    // True when the work table's single key column is its rowid ("integer primary key").
    bool keyIsWorkRowid() const {
        if (n_.keys.size() != 1) {
            return false;
        }
        const char* type = nullptr;
        int primaryKey = 0;
        return sqlite3_table_column_metadata(db_, nullptr,
                                             bareName(n_.workTable).toUtf8().constData(),
                                             n_.keys[0].toUtf8().constData(), &type, nullptr,
                                             nullptr, &primaryKey, nullptr) == SQLITE_OK &&
               primaryKey != 0 && type != nullptr && qstricmp(type, "integer") == 0;
    }

    const ExplorationNames& n_;
    sqlite3* db_;
    bool keyIsWorkRowid_ = false;
};

}  // namespace

MarksInOnePass markLocalCopyInOnePass(const ExplorationNames& names, const QSqlDatabase& store,
                                      QString& errorText, std::vector<qint64>* leftTheSource) {
    errorText.clear();
    if (leftTheSource) {
        leftTheSource->clear();
    }
    if (!onePassAllowed) {
        return MarksInOnePass::GivenWay;
    }
    return Pass(names, platform::jet::sqliteHandle(store)).run(errorText, leftTheSource);
}

void setMarksInOnePassForTesting(bool allowed) {
    onePassAllowed = allowed;
}
