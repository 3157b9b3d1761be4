#include "corvane/engine/exploration_pragmas.h"

#include <QSqlQuery>
#include <QVariant>

#include <ranges>

namespace {

// The pages each database may keep: a work table and a local copy of a hundred thousand
// rows of ten columns stay whole in memory, so the local copy is read from the disk once
// and the work table never is; larger ones still spill, at a bounded cost in memory.
const QString kCachePages = QStringLiteral("-32768");

}  // namespace

ExplorationPragmas::ExplorationPragmas(const QSqlDatabase& store) : store_(store) {
    // The temporary database goes with the connection, so a journal of it on the disk
    // would protect nothing a journal in memory does not.
    set(QStringLiteral("temp.journal_mode"), QStringLiteral("memory"));
    set(QStringLiteral("temp.cache_size"), kCachePages);
    set(QStringLiteral("main.cache_size"), kCachePages);
}

ExplorationPragmas::~ExplorationPragmas() {
    QSqlQuery query(store_);
    for (const auto& [pragma, value] : std::views::reverse(found_)) {
        query.exec(QStringLiteral("pragma ") + pragma + QStringLiteral(" = ") + value);
        query.finish();
    }
}

// A setting the store refuses (a transaction under way) is left as it is: only the speed
// depends on it.
void ExplorationPragmas::set(const QString& pragma, const QString& value) {
    QSqlQuery query(store_);
    if (!query.exec(QStringLiteral("pragma ") + pragma) || !query.next()) {
        return;
    }
    const QString old = query.value(0).toString();
    query.finish();
    if (query.exec(QStringLiteral("pragma ") + pragma + QStringLiteral(" = ") + value)) {
        found_.emplace_back(pragma, old);
    }
    query.finish();
}
