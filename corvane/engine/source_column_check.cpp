#include "corvane/engine/source_column_check.h"

#include <sqlite3.h>

#include "corvane/engine/sqlite_rows.h"
#include "corvane/shared/web_column_names.h"
#include "platform/ado/connection.h"
#include "platform/jet/sqlite_handle.h"

QString SourceColumnsRefusal(const SyncSettings& sync, const platform::ado::Connection& source) {
    for (const SyncColumn& column : sync.Tabella.columns) {
        if (const auto refusal = WebColumnNameRefusal(column.name)) {
            return *refusal;
        }
    }
    sqlite3* file = source.IsOpen() ? platform::jet::sqliteHandle(source.Database()) : nullptr;
    SqliteStatement query;
    if (file == nullptr || !query.prepare(file, sync.StringaSql.toUtf8())) {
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
