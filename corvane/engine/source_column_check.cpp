/*
 * Checks the columns of a sync's local copy and those its query yields on a database-file source,
 * to refuse names that cannot travel and to log lost precision. Both checks prepare the query
 * through one helper and look at its result columns; the loops here do not step it. When the
 * helper gives no statement, the query side counts as having nothing to report.
 */
#include "corvane/engine/source_column_check.h"

#include <sqlite3.h>

#include "corvane/engine/sqlite_rows.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/web_column_names.h"
#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"
#include "platform/jet/sqlite_handle.h"

namespace {

// The sync's query prepared on a database-file source; no statement for any other source.
bool prepareOnFile(const SyncSettings& sync, const platform::ado::Connection& source,
                   SqliteStatement& query) {
    // A closed source, one without an SQLite handle and a query that does not prepare all give the
    // same false, which the callers take as nothing to check.
    sqlite3* file = source.IsOpen() ? platform::jet::sqliteHandle(source.Database()) : nullptr;
    return file != nullptr && query.prepare(file, sync.StringaSql.toUtf8());
}

}  // namespace

// The local copy's names come first, since they need no open source, and the first refusal found
// ends the check.
QString SourceColumnsRefusal(const SyncSettings& sync, const platform::ado::Connection& source) {
    for (const SyncColumn& column : sync.Tabella.columns) {
        if (const auto refusal = WebColumnNameRefusal(column.name)) {
            return *refusal;
        }
    }
    SqliteStatement query;
    if (!prepareOnFile(sync, source, query)) {
        return {};
    }
    for (int i = 0; i < sqlite3_column_count(query.get()); ++i) {
        const char* name = sqlite3_column_name(query.get(), i);
        if (const auto refusal =
                WebColumnNameRefusal(name != nullptr ? QString::fromUtf8(name) : QString())) {
            return *refusal;
        }
    }
    return {};
}

QStringList SinglePrecisionWebColumns(const SyncSettings& sync,
                                      const platform::ado::Connection& source) {
    using namespace platform::ado;
    SqliteStatement query;
    // A web-product or e-commerce table is the site's own, whatever the local copy holds.
    if (!sync.webTableKeyed || !prepareOnFile(sync, source, query)) {
        return {};
    }
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(query.get()); ++i) {
        const char* name = sqlite3_column_name(query.get(), i);
        const SyncColumn* local =
            name != nullptr ? sync.Tabella.column(QString::fromUtf8(name)) : nullptr;
        // The two sides must differ in this one way: a local price column of type adSingle is
        // listed if the file's is adDouble, and left out if both are adSingle.
        if (local != nullptr && local->type == adSingle &&
            describeSqliteColumn(query.get(), i).type == adDouble) {
            columns.append(local->name);
        }
    }
    return columns;
}

void LogSinglePrecisionWebColumns(const SyncSettings& sync,
                                  const platform::ado::Connection& source) {
    const QString text = TranslateString(
        QStringLiteral("modsync"), QStringLiteral("vars"), QStringLiteral("strsingola"),
        QStringLiteral(
            "Sync %1, colonna %2: la fonte la tiene in doppia precisione, la tabella "
            "WEB in precisione singola (FLOAT), che ne arrotonda i valori a circa 7 "
            "cifre. Per averli esatti, \"Verifica\" nell'editor della sync ricrea la tabella "
            "WEB (i cambiamenti del WEB non ancora riportati nella fonte vanno "
            "persi)."));
    for (const QString& column : SinglePrecisionWebColumns(sync, source)) {
        // Both places are filled in one call, so a "%2" inside the sync's ID is not taken for the
        // column's place.
        WriteLog(text.arg(sync.ID_Specifica, column));
    }
}
