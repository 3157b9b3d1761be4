#include "corvane/engine/empty_source_guard.h"

#include <QSqlQuery>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/list_builders.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"

namespace {

constexpr int kExclamationNoByDefault = 48 + 256;

// One row gone is the ordinary deletion of a small table's only row, which no reload tells
// apart: asking at each would teach the operator to answer Yes.
constexpr qint64 kFewestLocalRowsToAsk = 2;

QString text(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

// The first value `sql` reads, -1 where it cannot be read.
qint64 firstValue(const QSqlDatabase& store, const QString& sql) {
    QSqlQuery q(store);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

}  // namespace

QString EmptySourceRefusal(const QSqlDatabase& store, const SyncSettings& sync,
                           const QString& workTable, bool silent) {
    // A source whose rows were all left out (their keys, their texts) gave rows: the log
    // names them, and the local rows they do not stand for are deleted indeed.
    if (gblnSomeRowsSkipped || firstValue(store, QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") +
                                                     workTable + QLatin1Char(')')) != 0) {
        return {};
    }
    const qint64 local =
        firstValue(store, QStringLiteral("SELECT COUNT(*) FROM main.") +
                              bracketName(sync.ID_Specifica));
    if (local < kFewestLocalRowsToAsk) {
        return {};
    }
    const QString count = QString::number(local);
    if (!silent) {
        const QString asked =
            text("strfontevuotadomanda",
                 QStringLiteral("La fonte dati %1 non ha dato nessun record per la "
                                "sincronizzazione %2, che ne registra %3. Se la tabella è in "
                                "corso di ricaricamento o è stata svuotata per errore, rispondere "
                                "No. Eliminare quei record anche sul WEB?"))
                .arg(sync.NomeFonte, sync.ID_Specifica, count);
        if (AskYesNo(asked, kExclamationNoByDefault)) {
            WriteLog(asked + QStringLiteral(" - ") +
                     TranslateString(QStringLiteral("moddirsync"), QStringLiteral("vars"),
                                     QStringLiteral("strvuotaconfermata"),
                                     QStringLiteral("confermato dall'operatore")));
            return {};
        }
    }
    return text("strfontevuota",
                QStringLiteral("La fonte dati %1 non ha dato nessun record per la "
                               "sincronizzazione %2, che ne registra %3: nulla è stato eliminato "
                               "sul WEB e le modifiche del WEB in attesa restano. Se i record "
                               "sono stati eliminati di proposito, avviare la sincronizzazione "
                               "dalla finestra e confermare."))
        .arg(sync.NomeFonte, sync.ID_Specifica, count);
}
