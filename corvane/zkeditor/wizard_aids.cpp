/*
 * Gathers the wizard's help texts, its small lookups in the sync configuration and a few rules
 * computed from their arguments. The lookups and MakeExplicitAlias share the connection gcnnLocale
 * and work on PRG_Specifiche, where a row is found by the sync's name in ID_Oggetto and names its
 * web table in ID_OggettoA. WebRowsAsNewStatement only builds its statement; running it is left to
 * the caller.
 */
#include "corvane/zkeditor/wizard_aids.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

#include "corvane/engine/final_states.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"

namespace {

QString Help(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

}  // namespace

QString SeriesHelpText() {
    return Help("strhelp",
                "Le righe della tabella dei contatti sono raggruppate in serie: ogni sync dei "
                "contatti sincronizza una sola serie, di aziende o di persone di contatto.");
}

QString QueryHelpText() {
    return Help("strhelp2",
                "Una query sorgente può usare 'as' e più tabelle solo per la sola pubblicazione; "
                "con più tabelle ogni campo va prefissato dal nome della sua tabella.");
}

QString LocalCopyHelpText(const QString& syncName) {
    return Help("strhelp3",
                "Per i due tipi di sola lettura dal Web si può creare e sincronizzare una copia "
                "identica della tabella Web nel database") +
           QStringLiteral(" '") + GetAppPath() + QStringLiteral("/AccessData/Velmor.mdb' ") +
           Help("strhelp4", "del programma, in una tabella con il nome della sync:") +
           QStringLiteral(" '") + syncName + QStringLiteral("'.");
}

bool OffersReset(const ResetFacts& facts) {
    if (!facts.opened || !facts.parent.trimmed().isEmpty() || facts.namedAsWebTable) {
        return false;
    }
    // A blank alias means the sync feeds the table of its own name. Sync "orders" with no alias,
    // or with alias "Orders", passes; with alias "items" it feeds another table and is refused.
    const QString table = facts.alias.trimmed().isEmpty() ? facts.name : facts.alias;
    return table.compare(facts.name, Qt::CaseInsensitive) == 0 &&
           table.compare(QLatin1String("zk_contacts"), Qt::CaseInsensitive) != 0;
}

bool IsNamedAsWebTable(const QString& syncName) {
    if (!gcnnLocale) {
        return false;
    }
    QSqlQuery q(gcnnLocale->Database());
    // One matching row is enough, and it may be the sync's own: after MakeExplicitAlias a sync
    // names itself and is found here too. A query that fails counts as not named.
    q.prepare(QStringLiteral("SELECT 1 FROM PRG_Specifiche WHERE ID_OggettoA = ?"));
    q.addBindValue(syncName);
    return q.exec() && q.next();
}

bool SyncDatabasesDiffer(const QString& first, const QString& second) {
    if (!gcnnLocale) {
        return true;
    }
    const auto databaseOf = [](const QString& name) -> std::optional<QString> {
        QSqlQuery q(gcnnLocale->Database());
        q.prepare(QStringLiteral("SELECT SyncDatabase FROM PRG_Specifiche WHERE ID_Oggetto = ?"));
        q.addBindValue(name);
        if (!q.exec() || !q.next()) {
            // nullopt keeps a missing sync apart from one whose SyncDatabase is empty: two empty
            // values compare as equal, a missing sync never does.
            return std::nullopt;
        }
        return q.value(0).toString();
    };
    const std::optional<QString> a = databaseOf(first);
    const std::optional<QString> b = databaseOf(second);
    return !a || !b || *a != *b;
}

// Needs gcnnLocale to be set, as it is used without a test. A name that matches no row changes
// nothing and still returns true, since only a failed statement counts as an error.
bool MakeExplicitAlias(const QString& alias, QString* error) {
    QSqlQuery q(gcnnLocale->Database());
    q.prepare(
        QStringLiteral("UPDATE PRG_Specifiche SET ID_Oggettoa = ID_Oggetto") +
        (alias == QLatin1String("zk_contacts") ? QStringLiteral(", WriteBack = 0") : QString()) +
        QStringLiteral(" WHERE ID_Oggetto = ?"));
    q.addBindValue(alias);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

QString MapSignature(const QList<ColumnMapRow>& map) {
    QList<ColumnMapRow> mapped;
    for (const ColumnMapRow& row : map) {
        if (!row.localColumn.isEmpty()) {
            mapped.append(row);
        }
    }
    // Sorting makes the text independent of the order of rows with different local columns. The
    // rows w1/a, w2/(none) and w3/b give "w3bw1a": the unmapped w2 is dropped and b comes before
    // a.
    std::stable_sort(mapped.begin(), mapped.end(),
                     [](const ColumnMapRow& a, const ColumnMapRow& b) {
                         return a.localColumn.compare(b.localColumn, Qt::CaseInsensitive) > 0;
                     });
    QString signature;
    for (const ColumnMapRow& row : mapped) {
        signature += row.webColumn + row.localColumn;
    }
    return signature;
}

QString WebRowsAsNewStatement(const QString& table, const QString& contactsSeries, bool persons,
                              bool version5) {
    // The text ends in "where " so that the optional series conditions, which close with "and ",
    // can stand before the fixed status test. For an empty series `persons` has no effect.
    QString statement =
        QStringLiteral("Update ") + webName(table) + QStringLiteral(" Set SyncStatus = ") +
        (version5 ? QStringLiteral("'B'") : QStringLiteral("'A'")) + QStringLiteral(" where ");
    if (!contactsSeries.isEmpty()) {
        statement += QStringLiteral("c_serie = ") + webStandardLiteral(contactsSeries) +
                     QStringLiteral(" AND c_gentype = ") +
                     (persons ? QStringLiteral("'person'") : QStringLiteral("'company'")) +
                     QStringLiteral(" and ");
    }
    return statement + QStringLiteral("SyncStatus <> 'D' and SyncStatus <> 'E'");
}

QRect KeptOnScreen(const QRect& frame, const QRect& available) {
    QRect kept = frame;
    // Right and bottom are corrected first, left and top last, so a window larger than the area
    // keeps its top-left corner visible. With an area from 0 to 1919, a frame 400 wide at 1800
    // moves to 1520; one 2400 wide is first pushed to -480 and then brought back to 0.
    if (kept.right() > available.right()) {
        kept.moveRight(available.right());
    }
    if (kept.bottom() > available.bottom()) {
        kept.moveBottom(available.bottom());
    }
    if (kept.left() < available.left()) {
        kept.moveLeft(available.left());
    }
    if (kept.top() < available.top()) {
        kept.moveTop(available.top());
    }
    return kept;
}
