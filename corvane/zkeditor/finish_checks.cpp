/*
 * Decides whether the wizard's choices can be finished and returns the first obstacle as a
 * translated text, with the map row to point at where there is one. CheckBeforeFinish tests in a
 * fixed order: the series of a new contacts sync, the link to the companies, then the key and
 * source columns of the map. It works only on the choices handed in, so the caller must have
 * filled in the series and column facts beforehand.
 */
#include "corvane/zkeditor/finish_checks.h"

#include "corvane/shared/translation.h"
#include "corvane/zkeditor/column_type_rules.h"

namespace {

QString FinishText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmzkdatabase"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

bool IsLinkColumn(const QString& webColumn) {
    static const QStringList links = {"tsync1", "tsync2", "tsync3", "tsync4"};
    return links.contains(webColumn.trimmed(), Qt::CaseInsensitive);
}

}  // namespace

bool HasContactLinkColumns(const QList<ColumnMapRow>& map) {
    return !LinkFieldsParent(map).isEmpty();
}

// A name is trimmed only to see whether it is blank and is joined as it stands. Rows tsync2 to
// CodCli and then tsync1 to Tipo give "CodCli`Tipo": the numbers of the link columns do not sort
// the result.
QString LinkFieldsParent(const QList<ColumnMapRow>& map) {
    QStringList locals;
    for (const ColumnMapRow& row : map) {
        if (IsLinkColumn(row.webColumn) && !row.localColumn.trimmed().isEmpty()) {
            locals.append(row.localColumn);
        }
    }
    return locals.join(QLatin1Char('`'));
}

FinishProblem CheckBeforeFinish(const FinishChoices& c) {
    if (!c.openedSync && c.contactsTable) {
        if (!c.existingSeries && c.seriesCode.trimmed().isEmpty()) {
            return {FinishText("strmsg19",
                               "Devi scegliere oppure fornire una serie per questa "
                               "sincronizzazione!")};
        }
        if (c.existingSeries && c.seriesCode.isEmpty()) {
            return {FinishText("strmsg18", "Devi scegliere o introdurre una nuova serie!")};
        }
        // A typed code is held to the same rule as a picked one: one sync per series and kind.
        if (c.seriesTaken) {
            return {FinishText("strmsg25",
                               "Per questo serie già è stato fatto uno sync. Scegli "
                               "un'altra serie o introduci una nuova!")};
        }
        // Types 0 to 2 need a picked series that names its key columns; types from 3 up pass
        // without. A typed code skips this test whatever seriesHasKeys says.
        if (c.existingSeries && !c.seriesHasKeys && c.syncType < 3) {
            return {FinishText("strmsg20",
                               "Il tipo di sincronizzazione può essere solo 'Retrive data "
                               "from Web' (manualmente oppure automaticamente)!")};
        }
    }
    // Stands ahead of the fetch-only exit, so it holds for every sync type. One mapped link column
    // is enough.
    if (c.personsWithParent && !HasContactLinkColumns(c.map)) {
        return {FinishText("strmsg21",
                           "I campi di identificazione delle aziende alle quale "
                           "apparttengono le persone di contatto non sono sincronizzati! "
                           "Scegli i campi corrispondenti!"),
                0};
    }
    // A fetch-only sync ends here: neither a key nor a known source column is asked of it.
    if (IsFetchOnly(c.syncType)) {
        return {};
    }
    bool anyKey = false;
    for (int i = 0; i < c.map.size(); ++i) {
        const ColumnMapRow& row = c.map.at(i);
        const QString local = row.localColumn.trimmed();
        if (row.isKey && local.isEmpty()) {
            return {FinishText("strmsg10",
                               "Tutte le colonne della tabella Web che compongono la "
                               "chiave primaria devono essere sincronizzate! Scegli una "
                               "colonna per la colonna Web '") +
                        row.webColumn + QLatin1Char('\''),
                    i};
        }
        // A row with no local column passes here, since only key rows must be mapped. A filled one
        // must match a source column, ignoring case and outer blanks.
        if (!local.isEmpty() && !c.localColumns.contains(local, Qt::CaseInsensitive)) {
            return {FinishText("strmsg11", "Campo inesistente!") + QStringLiteral(" (") +
                        row.localColumn + QLatin1Char(')'),
                    i};
        }
        anyKey = anyKey || row.isKey;
    }
    // Key rows that reach this point are all mapped, so this catches a map with no row marked as
    // key, an empty map included.
    if (!anyKey) {
        return {FinishText("strmsg22",
                           "Prima di procedere scegli magari un campo che sarà la chiave "
                           "primaria per il processo di sincronizzazione!"),
                0};
    }
    return {};
}
