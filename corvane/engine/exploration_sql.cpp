#include "corvane/engine/exploration_sql.h"

#include "corvane/engine/list_builders.h"
#include "corvane/engine/sqlite_rows.h"

QList<QList<SyncColumn>> columnGroups(const QList<SyncColumn>& columns) {
    QList<QList<SyncColumn>> groups;
    for (qsizetype i = 0; i < columns.size(); i += kColumnsPerGroup) {
        groups.append(columns.mid(i, kColumnsPerGroup));
    }
    return groups;
}

namespace {

QString joined(const QStringList& terms, const char* separator);

// The connection's own temporary table: the source's rows pass through it once per run, so
// they stay out of the store's journal, its checkpoints and its file. The column
// `rowidKey`, when named, is the table's rowid.
QString workTableStatement(const ExplorationNames& n, const QStringList& declaredTypes,
                           const QString& rowidKey) {
    QStringList columns;
    for (qsizetype i = 0; i < n.allColumns.size(); ++i) {
        const bool rowid = n.allColumns[i] == rowidKey;
        columns.append(bracketName(n.allColumns[i]) + QLatin1Char(' ') +
                       (rowid ? QStringLiteral("integer primary key") : declaredTypes.value(i)));
    }
    return QStringLiteral("create temp table ") + n.workTable + QStringLiteral(" (") +
           joined(columns, ", ") + QLatin1Char(')');
}

QString joined(const QStringList& terms, const char* separator) {
    return terms.join(QLatin1String(separator));
}

class SqliteDialect final : public ExplorationDialect {
  public:
    QString dropWorkTable(const ExplorationNames& n) const override {
        return QStringLiteral("drop table if exists ") + n.workTable;
    }

    QStringList createWorkTable(const ExplorationNames& n,
                                const QStringList& declaredTypes) const override {
        return {workTableStatement(n, declaredTypes, QString())};
    }

    ExplorationStatements statements(const ExplorationNames& n) const override {
        const QString t = bracketName(n.table);
        const QString w = n.workTable;
        auto work = [&](const QString& c) { return w + QLatin1Char('.') + bracketName(c); };
        const QString k = sqliteKeyJoin(n);
        const QString l = sqliteExaminedStates(n);

        ExplorationStatements s;
        s.clearUnsent =
            QStringLiteral("delete from ") + t + QStringLiteral(" where SyncStatus in ('A', 'U')");
        for (const QList<SyncColumn>& group : columnGroups(n.compared)) {
            QStringList set;
            for (const SyncColumn& c : group) {
                set.append(bracketName(c.name) + QStringLiteral(" = ") + work(c.name));
            }
            auto update = [&](const QString& state, const QString& states, bool ignoringCase) {
                return QStringLiteral("update ") + t + QStringLiteral(" set SyncStatus = '") +
                       state + QStringLiteral("', ") + joined(set, ", ") +
                       QStringLiteral(" from ") + w + QStringLiteral(" where ") + k +
                       QStringLiteral(" and ") + t + QStringLiteral(".SyncStatus in ") + states +
                       QStringLiteral(" and (") +
                       joined(sqliteGroupDifferences(n, group, ignoringCase), " or ") +
                       QLatin1Char(')');
            };
            s.changedGroups.append({update(QStringLiteral("U"), l, false)});
            s.reappearingGroups.append(
                update(QStringLiteral("A"), QStringLiteral("('A', 'D', 'R')"), true));
        }
        s.deleted = QStringLiteral("update ") + t +
                    QStringLiteral(
                        " set SyncStatus = 'D' where SyncStatus not in ('W','R')"
                        " and not exists (select 1 from ") +
                    w + QStringLiteral(" where ") + k + QLatin1Char(')');
        QStringList targets{QStringLiteral("SyncStatus")};
        QStringList values{QStringLiteral("'A'")};
        for (const QString& c : n.allColumns) {
            if (c != QLatin1String("SyncStatus")) {
                targets.append(bracketName(c));
                values.append(work(c));
            }
        }
        // The source rows whose key the local copy lacks go in as new, straight from the
        // work table: the work table is left as loaded, which spares deleting from it
        // every row the local copy already has.
        const QString everyRow = QStringLiteral("insert into ") + t + QStringLiteral(" (") +
                                 joined(targets, ", ") + QStringLiteral(") select ") +
                                 joined(values, ", ") + QStringLiteral(" from ") + w;
        const QString newRows = everyRow + QStringLiteral(" where not exists (select 1 from ") + t +
                                QStringLiteral(" where ") + k + QLatin1Char(')');
        // Into an empty local copy every row is new: no search, and nothing gathered aside.
        s.localCopyHasRows = QStringLiteral("select exists (select 1 from ") + t + QLatin1Char(')');
        s.newRowsIntoEmptyCopy = everyRow;
        s.newRows = {newRows};
        s.newRowsWindow = [w, newRows](qint64 first, qint64 last) {
            return newRows + QStringLiteral(" and ") + w + QStringLiteral(".rowid between ") +
                   QString::number(first) + QStringLiteral(" and ") + QString::number(last);
        };
        s.workRowids = QStringLiteral("select rowid from ") + w + QStringLiteral(" order by rowid");
        return s;
    }
};

}  // namespace

const ExplorationDialect& sqliteExplorationDialect() {
    static const SqliteDialect dialect;
    return dialect;
}

ExplorationNames explorationNames(const SyncSettings& sync, const QString& workTable) {
    ExplorationNames names;
    names.table = sync.ID_Specifica;
    names.workTable = workTable;
    names.keys = sync.primaryKeyColumns();
    names.remoteWins = sync.Priorità == 1;
    names.writesBack = sync.writesBack;
    for (const SyncColumn& c : sync.Tabella.columns) {
        names.allColumns.append(c.name);
        if (c.name != QLatin1String("SyncStatus")) {
            names.compared.append(c);
        }
    }
    return names;
}

namespace {

// True when a column of that declared type has SQLite's affinity "integer" or "numeric",
// as the rowid column has: a key column with either keeps every value and every comparison
// it had (SQLite's own rules, in their order).
bool comparesAsNumber(const QString& declared) {
    const SqliteAffinity affinity = sqliteAffinity(declared);
    return affinity == SqliteAffinity::Integer || affinity == SqliteAffinity::Numeric;
}

}  // namespace

std::optional<QString> sqliteWorkTableKeyedByRowid(const ExplorationNames& n,
                                                   const QStringList& declaredTypes) {
    if (n.keys.size() != 1) {
        return std::nullopt;
    }
    const qsizetype at = n.allColumns.indexOf(n.keys[0]);
    if (at < 0 || !comparesAsNumber(declaredTypes.value(at))) {
        return std::nullopt;
    }
    return workTableStatement(n, declaredTypes, n.keys[0]);
}

QString sqliteKeyJoin(const ExplorationNames& n) {
    QStringList terms;
    for (const QString& k : n.keys) {
        terms.append(bracketName(n.table) + QLatin1Char('.') + bracketName(k) +
                     QStringLiteral(" = ") + n.workTable + QLatin1Char('.') + bracketName(k));
    }
    return terms.join(QStringLiteral(" and "));
}

QString sqliteExaminedStates(const ExplorationNames& n) {
    return n.remoteWins || n.writesBack ? QStringLiteral("('U','S')")
                                        : QStringLiteral("('U','S','W')");
}

QStringList sqliteGroupDifferences(const ExplorationNames& n, const QList<SyncColumn>& group,
                                   bool ignoringCase) {
    QStringList terms;
    for (const SyncColumn& c : group) {
        const QString local = bracketName(n.table) + QLatin1Char('.') + bracketName(c.name);
        const QString work = n.workTable + QLatin1Char('.') + bracketName(c.name);
        const bool text = isTextType(c.type);
        // Byte for byte, a value that differs, appears or goes Null: one pass over the rows.
        // Ignoring case, as for rows back in the source, a Null differs from nothing.
        terms.append(ignoringCase ? local + QStringLiteral(" <> ") + work +
                                        (text ? QStringLiteral(" collate nocase") : QString())
                                  : local + QStringLiteral(" is not ") + work +
                                        (text ? QStringLiteral(" collate binary") : QString()));
    }
    return terms;
}
