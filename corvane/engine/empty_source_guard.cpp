#include "corvane/engine/empty_source_guard.h"

#include <QSqlQuery>
#include <QStringList>

#include <optional>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/list_builders.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"

namespace {

constexpr int kExclamationNoByDefault = 48 + kNoByDefault;

// One row gone is the ordinary deletion of a small table's only row, which no reload tells
// apart: asking at each would teach the operator to answer Yes.
constexpr qint64 kFewestLocalRowsToAsk = 2;

// The keys a refusal or a question names of the rows that would go: enough to recognise
// them, few enough for one line.
constexpr int kKeysNamed = 5;

QString text(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

// What a source read short gave against what the local copy records, and the local rows it
// no longer gives: how many, and the first few keys in key order.
struct Shortfall {
    qint64 read = 0;
    qint64 local = 0;
    qint64 going = 0;
    QStringList firstKeys;
};

QString keyText(const QSqlQuery& q, int width) {
    QStringList parts;
    for (int k = 0; k < width; ++k) {
        const QVariant v = q.value(k);
        parts.append(v.isNull() ? QStringLiteral("Null") : v.toString());
    }
    return parts.join(QStringLiteral(" / "));
}

// The local rows whose key the work table lacks: counted and the first ones named.
void nameRowsGoing(const QSqlDatabase& store, const SyncSettings& sync, const QString& workTable,
                   Shortfall& s) {
    const QStringList keys = sync.primaryKeyColumns();
    QStringList join, columns;
    for (const QString& k : keys) {
        columns.append(QStringLiteral("l.") + bracketName(k));
        join.append(columns.last() + QStringLiteral(" = w.") + bracketName(k));
    }
    const QString going = QStringLiteral(" FROM main.") + bracketName(sync.ID_Specifica) +
                          QStringLiteral(" AS l WHERE NOT EXISTS (SELECT 1 FROM ") + workTable +
                          QStringLiteral(" AS w WHERE ") + join.join(QStringLiteral(" AND ")) +
                          QLatin1Char(')');
    QSqlQuery q(store);
    s.going = q.exec(QStringLiteral("SELECT COUNT(*)") + going) && q.next()
                  ? q.value(0).toLongLong()
                  : s.local - s.read;
    q.finish();
    const QString order = columns.join(QStringLiteral(", "));
    if (q.exec(QStringLiteral("SELECT ") + order + going + QStringLiteral(" ORDER BY ") + order +
               QStringLiteral(" LIMIT ") + QString::number(kKeysNamed))) {
        while (q.next()) {
            s.firstKeys.append(keyText(q, static_cast<int>(keys.size())));
        }
    }
}

// The source's rows against the local copy's, where the source gave fewer than half of them.
std::optional<Shortfall> shortfallOf(const QSqlDatabase& store, const SyncSettings& sync,
                                     const QString& workTable, qint64 leftOut) {
    Shortfall s;
    {
        QSqlQuery q(store);
        if (!q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM ") + workTable +
                    QStringLiteral("), (SELECT COUNT(*) FROM main.") +
                    bracketName(sync.ID_Specifica) + QStringLiteral(")")) ||
            !q.next()) {
            return std::nullopt;
        }
        // Rows left out for their keys were given all the same: the log names them. A
        // source read half-filled with one such row among them is still read short.
        s.read = q.value(0).toLongLong() + leftOut;
        s.local = q.value(1).toLongLong();
    }
    if (s.local < kFewestLocalRowsToAsk || s.read * 2 >= s.local) {
        return std::nullopt;
    }
    nameRowsGoing(store, sync, workTable, s);
    return s;
}

// "La fonte dati … non ha dato nessun record / ha dato N record … che ne registra M".
QString whatTheSourceGave(const SyncSettings& sync, const Shortfall& s) {
    const QString local = QString::number(s.local);
    if (s.read == 0) {
        return text("strfontenessunrecord",
                    QStringLiteral("La fonte dati %1 non ha dato nessun record per la "
                                   "sincronizzazione %2, che ne registra %3"))
            .arg(sync.NomeFonte, sync.ID_Specifica, local);
    }
    if (s.read == 1) {
        return text("strfonteunrecord",
                    QStringLiteral("La fonte dati %1 ha dato solo 1 record per la "
                                   "sincronizzazione %2, che ne registra %3"))
            .arg(sync.NomeFonte, sync.ID_Specifica, local);
    }
    return text("strfontepochirecord",
                QStringLiteral("La fonte dati %1 ha dato solo %2 record per la sincronizzazione "
                               "%3, che ne registra %4"))
        .arg(sync.NomeFonte, QString::number(s.read), sync.ID_Specifica, local);
}

// The command that lets this sync's deletions through once, as a cron line would start it.
QString commandLettingThrough(const SyncSettings& sync) {
    return QStringLiteral("corvane ") + QString::fromLatin1(kAllowDeletionsOption) +
           QStringLiteral(" /") + sync.ID_Specifica + QStringLiteral("/s");
}

QString keysNamed(const Shortfall& s) {
    QString named = s.firstKeys.join(QStringLiteral(", "));
    if (s.going > s.firstKeys.size()) {
        named += QStringLiteral(", …");
    }
    return named;
}

}  // namespace

QString EmptySourceRefusal(const QSqlDatabase& store, const SyncSettings& sync,
                           const QString& workTable, qint64 leftOut, bool silent) {
    const std::optional<Shortfall> s = shortfallOf(store, sync, workTable, leftOut);
    if (!s) {
        return {};
    }
    const QString gave = whatTheSourceGave(sync, *s);
    const QString going = QString::number(s->going);
    const QString option = QString::fromLatin1(kAllowDeletionsOption);
    if (gblnAllowDeletions) {
        WriteLog(text("strfontecalopermesso",
                      QStringLiteral("%1: %2 record sono eliminati anche sul WEB, come chiede %3 "
                                     "(%4)."))
                     .arg(gave, going, option, keysNamed(*s)));
        return {};
    }
    if (!silent) {
        const QString asked =
            text("strfontecalodomanda",
                 QStringLiteral("%1. %2 record andrebbero eliminati anche sul WEB (%3). Sì li "
                                "elimina anche sul WEB; No non elimina nulla e le modifiche del "
                                "WEB in attesa restano: rispondere No se la tabella è in corso "
                                "di ricaricamento o è stata svuotata per errore. Eliminare quei "
                                "record anche sul WEB?"))
                .arg(gave, going, keysNamed(*s));
        if (AskYesNo(asked, kExclamationNoByDefault)) {
            WriteLog(asked + QStringLiteral(" - ") +
                     TranslateString(QStringLiteral("moddirsync"), QStringLiteral("vars"),
                                     QStringLiteral("strvuotaconfermata"),
                                     QStringLiteral("confermato dall'operatore")));
            return {};
        }
    }
    return text("strfontecaloferma",
                QStringLiteral("%1: %2 record andrebbero eliminati anche sul WEB (%3), ma nulla "
                               "è stato eliminato sul WEB e le modifiche del WEB in attesa restano: "
                               "quando la fonte avrà di nuovo i suoi record, il prossimo lavoro "
                               "procede. Se i record sono stati eliminati di proposito, avviare "
                               "il lavoro una volta con %4 (%5), oppure la sincronizzazione "
                               "dalla finestra, rispondendo Sì: quei record saranno eliminati "
                               "anche sul WEB."))
        .arg(gave, going, keysNamed(*s), option, commandLettingThrough(sync));
}
