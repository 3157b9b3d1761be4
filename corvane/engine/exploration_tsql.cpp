/*
 * Builds, as text only, the SQL Server statements that compare the local copy with the work table
 * and mark the differences; nothing here runs them. The dialect keeps no state, so each statement
 * comes from the names passed in, and the key join and the examined states are shared by the
 * phases. The statements count on the phases' order: the last one empties the work table of
 * matched rows, which the earlier ones still need to read.
 */
#include "corvane/engine/exploration_sql.h"

#include "platform/ado/ado_types.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A T-SQL bracketed name: a closing bracket inside is doubled.
QString tsqlName(QString name) {
    // Doubling comes before the outer brackets go on, or the closing one would be doubled too:
    // "a]b" gives "[a]]b]".
    name.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

class TsqlDialect final : public ExplorationDialect {
  public:
    QString dropWorkTable(const ExplorationNames& n) const override {
        // W must exist when this runs, as the statement makes no test for it.
        return QStringLiteral("drop table ") + n.workTable;
    }

    QStringList createWorkTable(const ExplorationNames& n, const QStringList&) const override {
        QStringList all;
        for (const QString& c : n.allColumns) {
            all.append(tsqlName(c));
        }
        // Copying a row gives W the column types of the local copy, so the declared types are not
        // needed; the delete then removes that row, and must come second.
        return {QStringLiteral("select top 1 ") + all.join(QStringLiteral(", ")) +
                    QStringLiteral(" into ") + n.workTable + QStringLiteral(" from ") +
                    tsqlName(n.table),
                QStringLiteral("delete from ") + n.workTable};
    }

    ExplorationStatements statements(const ExplorationNames& n) const override {
        const QString t = tsqlName(n.table);
        const QString w = n.workTable;
        auto local = [&](const QString& c) { return t + QLatin1Char('.') + tsqlName(c); };
        auto work = [&](const QString& c) { return w + QLatin1Char('.') + tsqlName(c); };
        const QString k = tsqlExplorationKeyJoin(n);
        const QString l = tsqlExaminedStates(n);
        QList<SyncColumn> compared;
        for (const SyncColumn& c : n.compared) {
            // SQL Server cannot compare ntext with "<>". These columns drop out of the set list as
            // well, so the updates below do not write them.
            if (c.type != platform::ado::adLongVarWChar) {
                compared.append(c);
            }
        }
        ExplorationStatements s;
        // A cleared row whose key is still in the source has no match left in the local copy, and
        // so returns through the new-row statements as 'A'.
        s.clearUnsent =
            QStringLiteral("delete from ") + t + QStringLiteral(" where SyncStatus in ('A', 'U')");
        for (const QList<SyncColumn>& group : columnGroups(compared)) {
            // In SQL "<>" is not true when either side is Null, so a value that appears or goes
            // needs its own condition. With Null in the local copy and 5 in W, only gotValue
            // holds.
            QStringList set, differs, gotValue, lostValue;
            for (const SyncColumn& c : group) {
                set.append(local(c.name) + QStringLiteral(" = ") + work(c.name));
                differs.append(local(c.name) + QStringLiteral(" <> ") + work(c.name));
                gotValue.append(QLatin1Char('(') + local(c.name) +
                                QStringLiteral("  Is Null AND NOT  ") + work(c.name) +
                                QStringLiteral(" Is Null)"));
                lostValue.append(QStringLiteral("( NOT ") + local(c.name) +
                                 QStringLiteral("  Is Null AND  ") + work(c.name) +
                                 QStringLiteral(" Is Null)"));
            }
            auto update = [&](const QString& states, const QString& condition) {
                return QStringLiteral("update ") + t + QLatin1Char(' ') + CRLF +
                       QStringLiteral("set ") + t + QStringLiteral(".SyncStatus = 'U', ") +
                       set.join(QStringLiteral(", ")) + QLatin1Char(' ') + CRLF +
                       QStringLiteral(" FROM ") + t + QLatin1Char(',') + w +
                       QStringLiteral(" where ") + k + QLatin1Char(' ') + CRLF +
                       QStringLiteral(" AND (") + t + QStringLiteral(".SyncStatus in ") + states +
                       QStringLiteral(") and (") + condition + QLatin1Char(')');
            };
            // A row marked 'U' by one statement stays among the examined states, so later
            // statements and groups still reach it: 31 compared columns make two groups and six
            // statements.
            s.changedGroups.append({update(l, differs.join(QStringLiteral(" or "))),
                                    update(l, gotValue.join(QStringLiteral(" OR "))),
                                    update(l, lostValue.join(QStringLiteral(" OR ")))});
            s.reappearingGroups.append(
                update(QStringLiteral("('A', 'D', 'R')"), differs.join(QStringLiteral(" or "))));
        }
        // An unmatched row has Null in all of W's columns, while a matched one cannot have a Null
        // key, so testing the first key column is enough even for a composite key. At least one
        // key is required.
        s.deleted = QStringLiteral("update ") + t + QLatin1Char(' ') + CRLF +
                    QStringLiteral(" set ") + t + QStringLiteral(".SyncStatus = 'D' ") + CRLF +
                    QStringLiteral(" FROM ") + t + QStringLiteral(" LEFT JOIN ") + w +
                    QStringLiteral(" ON (") + k + QStringLiteral(") ") + CRLF +
                    QStringLiteral(" WHERE (") + work(n.keys.value(0)) +
                    QStringLiteral(" Is Null) and ") + t +
                    QStringLiteral(".SyncStatus not in ('W','R')") + CRLF;
        QStringList all;
        for (const QString& c : n.allColumns) {
            all.append(tsqlName(c));
        }
        const QString f = all.join(QStringLiteral(", "));
        // The order matters: rows whose key the local copy has leave W first, the rest become 'A',
        // and what remains is inserted with its status. With keys 1, 2, 3 in W and 1, 2 in the
        // local copy, only 3 goes in.
        s.newRows = {QStringLiteral("delete ") + w + QStringLiteral(" from ") + t +
                         QLatin1Char(',') + w + QStringLiteral(" where ") + k,
                     QStringLiteral("update ") + w + QStringLiteral(" set SyncStatus = 'A' "),
                     QStringLiteral("insert into ") + t + QStringLiteral(" (") + f +
                         QStringLiteral(") ") + CRLF + QStringLiteral("select ") + f +
                         QStringLiteral(" from ") + w};
        return s;
    }
};

}  // namespace

QString tsqlExplorationKeyJoin(const ExplorationNames& n) {
    QStringList terms;
    for (const QString& k : n.keys) {
        terms.append(tsqlName(n.table) + QLatin1Char('.') + tsqlName(k) + QStringLiteral(" = ") +
                     n.workTable + QLatin1Char('.') + tsqlName(k));
    }
    return terms.join(QStringLiteral(" and "));
}

QString tsqlExaminedStates(const ExplorationNames& n) {
    // 'W' rows are examined only when both flags are false; a differing one then takes the
    // source's values and becomes 'U'.
    return n.remoteWins || n.writesBack ? QStringLiteral("('U','S')")
                                        : QStringLiteral("('U','S','W')");
}

const ExplorationDialect& tsqlExplorationDialect() {
    static const TsqlDialect dialect;
    return dialect;
}

QStringList largeTextColumns(const QList<SyncColumn>& columns) {
    QStringList names;
    for (const SyncColumn& c : columns) {
        if (c.type == platform::ado::adLongVarWChar) {
            names.append(tsqlName(c.name));
        }
    }
    return names;
}
