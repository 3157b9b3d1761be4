/*
 * Looks up the sync editor's texts through TranslateString, handing over the Italian wording as
 * the default in both cases.
 */
#include "corvane/editors/sync_editor_texts.h"

#include "corvane/shared/translation.h"

QString SpecificaMessage(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmspecifica"), QStringLiteral("vars"), key, italian);
}

QString FormCaption(const QString& form, const QString& object, const QString& italian) {
    return TranslateString(form, object, QStringLiteral("1"), italian);
}
