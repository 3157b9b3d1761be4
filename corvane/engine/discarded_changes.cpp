#include "corvane/engine/discarded_changes.h"

#include <QDateTime>
#include <QSqlQuery>

#include "corvane/engine/key_cleanup.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "platform/ado/ado_types.h"

namespace {

QString text(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

QString valueText(const QVariant& value) {
    return value.isNull() ? QStringLiteral("Null") : value.toString();
}

QString withoutTrailingBlanks(QString value) {
    while (value.endsWith(u' ')) {
        value.chop(1);
    }
    return value;
}

bool isChange(const QString& state) {
    return state == QLatin1String("A") || state == QLatin1String("U") ||
           state == QLatin1String("W");
}

// The same value on both sides, as the web holds the local one.
bool sameValue(const QVariant& web, const QVariant& local, int type) {
    if (web.isNull() || local.isNull()) {
        return web.isNull() && local.isNull();
    }
    const QString a = web.toString();
    const QString b = local.toString();
    if (a == b || withoutTrailingBlanks(a) == withoutTrailingBlanks(b)) {
        return true;
    }
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    if (aNumber && bNumber) {
        if (type == platform::ado::adBoolean) {
            return (x == 0) == (y == 0);
        }
        // Only a single-precision column keeps fewer digits than it is given: there a value
        // the web rounded is still the same value. Anywhere else a digit is a change.
        return x == y ||
               (type == platform::ado::adSingle && static_cast<float>(x) == static_cast<float>(y));
    }
    const QDateTime p = QDateTime::fromString(a, Qt::ISODateWithMs);
    const QDateTime q = QDateTime::fromString(b, Qt::ISODateWithMs);
    return p.isValid() && q.isValid() && p.toSecsSinceEpoch() == q.toSecsSinceEpoch();
}

}  // namespace

qint64 NameDiscardedChanges(const QSqlDatabase& store, const QString& conflictRows,
                            const QStringList& keyColumns, const QList<SyncColumn>& columns,
                            bool webWins) {
    QSqlQuery rows(store);
    rows.setForwardOnly(true);
    if (!rows.exec(conflictRows)) {
        return 0;  // the conflict resolution that follows reports the tables' trouble
    }
    const int keys = static_cast<int>(keyColumns.size());
    const int first = 3 + keys;
    QStringList lines;
    qint64 discarded = 0;
    while (rows.next()) {
        const QString web = rows.value(0).toString();
        const QString local = rows.value(1).toString();
        // The row as the last run left it on both sides, when the run kept it.
        const bool before = !rows.value(2).isNull();
        const QString loser = webWins ? local : web;
        const QString winner = webWins ? web : local;
        QString key;
        for (int k = 0; k < keys; ++k) {
            key += keyColumns[k] + QStringLiteral(" = ") + valueText(rows.value(3 + k)) +
                   QLatin1Char(';');
        }
        // The values the losing side changed since the last run that the winner does not
        // hold: the loser's own edit that goes, never the winner's.
        QStringList lost;
        bool changed = !before;
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant webValue = rows.value(first + 3 * c);
            const QVariant localValue = rows.value(first + 3 * c + 1);
            const QVariant& loserValue = webWins ? localValue : webValue;
            const int type = columns[c].type;
            if (before && sameValue(loserValue, rows.value(first + 3 * c + 2), type)) {
                continue;
            }
            changed = true;
            if (!sameValue(webValue, localValue, type)) {
                lost.append(key + QLatin1Char(' ') + columns[c].name + QStringLiteral(" = ") +
                            valueText(loserValue));
            }
        }
        const qsizetype named = lines.size();
        if (loser == QLatin1String("D") && isChange(winner)) {
            lines.append(key + QLatin1Char(' ') +
                         text("strcancellazionescartata",
                              QStringLiteral("cancellazione scartata, il record resta")));
        } else if (isChange(loser) && winner == QLatin1String("D") && changed) {
            lines.append(key + QLatin1Char(' ') +
                         text("strmodifichescartate",
                              QStringLiteral("modifiche scartate, il record è cancellato")));
        } else if (isChange(loser) && isChange(winner)) {
            lines += lost;
        }
        // Each discarded edit or deletion counts once, however many values it names.
        discarded += lines.size() > named ? 1 : 0;
    }
    if (!lines.isEmpty()) {
        WriteLeftOutRows(
            webWins ? text("strscartatafonte",
                           QStringLiteral("Modifiche della fonte scartate dalla regola dei "
                                          "conflitti (vince il WEB):"))
                    : text("strscartataweb", QStringLiteral("Modifiche del WEB scartate dalla "
                                                            "regola dei conflitti (vince la "
                                                            "fonte):")),
            lines);
    }
    return discarded;
}
