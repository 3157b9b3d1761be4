/*
 * Holds the source chooser's decisions as free functions that keep no state between calls. A
 * choice is judged from its group and source names, while the lists to choose from are read
 * through the shared gobjGruppi model, which may be absent. Missing data shows up as an empty list
 * or a message text, not as an error for the caller.
 */
#include "corvane/ecommerce/source_chooser_rules.h"

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/translation.h"

// The first true flag wins, so the order of the tests matters when several are set: askAll
// together with importAll gives kConfirmAll.
int ConfirmCodeOf(bool askAll, bool none, bool askNotConfirmed, bool importAll) {
    if (askAll) {
        return kConfirmAll;
    }
    if (none) {
        return kConfirmNone;
    }
    if (askNotConfirmed) {
        return kConfirmNotConfirmed;
    }
    if (importAll) {
        return kImportAllWithoutConfirm;
    }
    return 0;
}

// With the label "Fonte: ", the caption "&Clienti (web)" gives "Fonte: Clienti". A caption without
// a bracket loses its "&" but is not trimmed.
QString ChooserTitle(const QString& labelText, const QString& caption) {
    QString text = caption;
    text.remove(u'&');
    const qsizetype bracket = text.indexOf(u'(');
    if (bracket >= 0) {
        text = text.left(bracket).trimmed();
    }
    return labelText + text;
}

QString ChoiceRefusal(const QString& group, const QString& source) {
    if (group.trimmed().isEmpty()) {
        return TranslateString(QStringLiteral("frmselectfonte"), QStringLiteral("vars"),
                               QStringLiteral("strmsg7"),
                               QStringLiteral("Prima scegli il gruppo!"));
    }
    if (source.isEmpty()) {
        return TranslateString(QStringLiteral("frmselectfonte"), QStringLiteral("vars"),
                               QStringLiteral("strmsg9"), QStringLiteral("Prima scegli il fonte!"));
    }
    // Tested last, so IsGestionaleDatabase is not asked about an empty name.
    if (!IsGestionaleDatabase(source)) {
        return TranslateString(
            QStringLiteral("frmselectfonte"), QStringLiteral("vars"), QStringLiteral("strmsg3"),
            QStringLiteral(
                "Questa fonte non è un database Business. Seleziona un database Business!"));
    }
    return {};
}

QStringList ChooserGroups() {
    return gobjGruppi ? gobjGruppi->Elenco() : QStringList{};
}

QStringList ChooserSources(const QString& group) {
    try {
        if (!gobjGruppi) {
            return {};
        }
        FontiDati sources;
        sources.Init(&gobjGruppi->Item(group));
        // A CorvaneError raised on the way to this list ends in the catch below as an empty list,
        // so a caller cannot tell a failure from a group without sources.
        return sources.Elenco();
    } catch (const CorvaneError&) {
        return {};
    }
}
