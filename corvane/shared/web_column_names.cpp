/*
 * Looks for a double quote in a column name and, when there is one, answers with a translated
 * refusal that shows the name; nullopt lets the column through.
 */
#include "corvane/shared/web_column_names.h"

#include "corvane/shared/translation.h"

std::optional<QString> WebColumnNameRefusal(const QString& name) {
    if (!name.contains(u'"')) {
        return std::nullopt;
    }
    return TranslateString(QStringLiteral("specifica"), QStringLiteral("vars"),
                           QStringLiteral("strcolquote"),
                           QStringLiteral("Il nome della colonna %1 non può contenere: \" ! "
                                          "Rinominala nella query con un alias."))
        .arg(name);
}
