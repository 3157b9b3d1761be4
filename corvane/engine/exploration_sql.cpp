#include "corvane/engine/exploration_sql.h"

#include "corvane/engine/list_builders.h"

QList<QList<SyncColumn>> columnGroups(const QList<SyncColumn>& columns) {
    QList<QList<SyncColumn>> groups;
    for (qsizetype i = 0; i < columns.size(); i += kColumnsPerGroup) {
        groups.append(columns.mid(i, kColumnsPerGroup));
    }
    return groups;
}

namespace {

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
        QStringList columns;
        for (qsizetype i = 0; i < n.allColumns.size(); ++i) {
            columns.append(bracketName(n.allColumns[i]) + QLatin1Char(' ') +
                           declaredTypes.value(i));
        }
        // The connection's own temporary table: the source's rows pass through it once per
        // run, so they stay out of the store's journal, its checkpoints and its file.
        return {QStringLiteral("create temp table ") + n.workTable + QStringLiteral(" (") +
                joined(columns, ", ") + QLatin1Char(')')};
    }

    ExplorationStatements statements(const ExplorationNames& n) const override {
        const QString t = bracketName(n.table);
        const QString w = n.workTable;
        auto local = [&](const QString& c) { return t + QLatin1Char('.') + bracketName(c); };
        auto work = [&](const QString& c) { return w + QLatin1Char('.') + bracketName(c); };
        QStringList keyTerms;
        for (const QString& k : n.keys) {
            keyTerms.append(local(k) + QStringLiteral(" = ") + work(k));
        }
        const QString k = joined(keyTerms, " and ");
        const QString l = n.remoteWins || n.writesBack ? QStringLiteral("('U','S')")
                                                       : QStringLiteral("('U','S','W')");

        ExplorationStatements s;
        s.clearUnsent =
            QStringLiteral("delete from ") + t + QStringLiteral(" where SyncStatus in ('A', 'U')");
        for (const QList<SyncColumn>& group : columnGroups(n.compared)) {
            QStringList set, differs, differsIgnoringCase, gotValue, lostValue;
            for (const SyncColumn& c : group) {
                const QString name = bracketName(c.name);
                set.append(name + QStringLiteral(" = ") + work(c.name));
                const bool text = isTextType(c.type);
                differs.append(local(c.name) + QStringLiteral(" <> ") + work(c.name) +
                               (text ? QStringLiteral(" collate binary") : QString()));
                differsIgnoringCase.append(local(c.name) + QStringLiteral(" <> ") + work(c.name) +
                                           (text ? QStringLiteral(" collate nocase") : QString()));
                gotValue.append(QStringLiteral("(") + local(c.name) +
                                QStringLiteral(" is null and ") + work(c.name) +
                                QStringLiteral(" is not null)"));
                lostValue.append(QStringLiteral("(") + local(c.name) +
                                 QStringLiteral(" is not null and ") + work(c.name) +
                                 QStringLiteral(" is null)"));
            }
            auto update = [&](const QString& state, const QString& states,
                              const QStringList& terms) {
                return QStringLiteral("update ") + t + QStringLiteral(" set SyncStatus = '") +
                       state + QStringLiteral("', ") + joined(set, ", ") +
                       QStringLiteral(" from ") + w + QStringLiteral(" where ") + k +
                       QStringLiteral(" and ") + t + QStringLiteral(".SyncStatus in ") + states +
                       QStringLiteral(" and (") + joined(terms, " or ") + QLatin1Char(')');
            };
            s.changedGroups.append({update(QStringLiteral("U"), l, differs),
                                    update(QStringLiteral("U"), l, gotValue),
                                    update(QStringLiteral("U"), l, lostValue)});
            s.reappearingGroups.append(update(
                QStringLiteral("A"), QStringLiteral("('A', 'D', 'R')"), differsIgnoringCase));
        }
        s.deleted = QStringLiteral("update ") + t +
                    QStringLiteral(
                        " set SyncStatus = 'D' where SyncStatus not in ('W','R')"
                        " and not exists (select 1 from ") +
                    w + QStringLiteral(" where ") + k + QLatin1Char(')');
        QStringList all;
        for (const QString& c : n.allColumns) {
            all.append(bracketName(c));
        }
        const QString f = joined(all, ", ");
        const QString alreadyLocal = QStringLiteral("exists (select 1 from ") + t +
                                     QStringLiteral(" where ") + k + QLatin1Char(')');
        s.newRows = {QStringLiteral("delete from ") + w + QStringLiteral(" where ") + alreadyLocal,
                     QStringLiteral("update ") + w + QStringLiteral(" set SyncStatus = 'A'"),
                     QStringLiteral("insert into ") + t + QStringLiteral(" (") + f +
                         QStringLiteral(") select ") + f + QStringLiteral(" from ") + w};
        s.newRowsDeleteWindow = [w, alreadyLocal](qint64 first, qint64 last) {
            return QStringLiteral("delete from ") + w + QStringLiteral(" where ") + w +
                   QStringLiteral(".rowid between ") + QString::number(first) +
                   QStringLiteral(" and ") + QString::number(last) + QStringLiteral(" and ") +
                   alreadyLocal;
        };
        s.workRowids = QStringLiteral("select min(rowid), max(rowid) from ") + w;
        return s;
    }
};

}  // namespace

const ExplorationDialect& sqliteExplorationDialect() {
    static const SqliteDialect dialect;
    return dialect;
}
