/*
 * Turns the version of a web file that a run saw into form fields, so that the request itself
 * carries the condition.
 */
#include "corvane/web/web_file_version.h"

#include "corvane/web/envelope.h"

namespace corvane::web {

void AddVersionCondition(FormBody& form, const std::optional<WebFileVersion>& seen,
                         const QString& suffix) {
    if (!seen) {
        return;
    }
    // Here lastModif is still the default 0, which must not go out as a time.
    if (seen->absent) {
        form.plain(QStringLiteral("if_absent") + suffix, QStringLiteral("1"));
        return;
    }
    form.plain(QStringLiteral("if_modif") + suffix, QString::number(seen->lastModif));
    if (seen->size) {
        form.plain(QStringLiteral("if_size") + suffix, QString::number(*seen->size));
    }
}

}  // namespace corvane::web
