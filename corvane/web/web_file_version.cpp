#include "corvane/web/web_file_version.h"

#include "corvane/web/envelope.h"

namespace corvane::web {

void AddVersionCondition(FormBody& form, const std::optional<WebFileVersion>& seen) {
    if (!seen) {
        return;
    }
    form.plain(QStringLiteral("if_modif"), QString::number(seen->lastModif));
    if (seen->size) {
        form.plain(QStringLiteral("if_size"), QString::number(*seen->size));
    }
}

}  // namespace corvane::web
