/*
 * Turns a list of keys into one block of the run's log: a translated heading, then one line per
 * key, each ending in the same translated remark.
 */
#include "corvane/engine/web_changes_replaced.h"

#include "corvane/engine/key_cleanup.h"
#include "corvane/shared/translation.h"

namespace {

QString text(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

}  // namespace

void NameWebChangesReplaced(const QStringList& keys) {
    // Without this the log would get a heading with no rows under it.
    if (keys.isEmpty()) {
        return;
    }
    // Looked up before the loop, so a long list costs one translation.
    const QString lost =
        text("strmodifichescartate", QStringLiteral("modifiche scartate, il record è cancellato"));
    QStringList lines;
    lines.reserve(keys.size());
    for (const QString& key : keys) {
        lines.append(key + QLatin1Char(' ') + lost);
    }
    WriteLeftOutRows(text("strscartatagrafia",
                          QStringLiteral("Modifiche del WEB scartate: la fonte ha cancellato il "
                                         "record e ne tiene un altro la cui chiave il WEB "
                                         "prende per la stessa, che arriva al WEB:")),
                     lines);
}
