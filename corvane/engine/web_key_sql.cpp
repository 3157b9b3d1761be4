/*
 * Makes the web's key fold callable from SQL and builds the text of the call. SQLite keeps such
 * functions per connection, so ensureWebKeyFunction has to succeed on a connection before a
 * statement holding webKeyTerm's text is prepared there.
 */
#include "corvane/engine/web_key_sql.h"

#include <sqlite3.h>

#include "corvane/engine/sqlite_rows.h"
#include "corvane/shared/web_key_collation.h"
#include "platform/jet/sqlite_handle.h"

namespace {

// The probe in ensureWebKeyFunction spells this name out again, so the two must change together.
constexpr char kName[] = "WebKey";

void webKey(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // Its room is kept from row to row of a statement.
    static thread_local QByteArray folded;
    // The text is fetched in an earlier statement because that call may convert the value to
    // UTF-8, and the byte count must be that of the converted form.
    WebKeyFoldUtf8(QByteArrayView(text, sqlite3_value_bytes(argv[0])), folded);
    // SQLITE_TRANSIENT has SQLite copy the bytes at once, as the next row overwrites the buffer.
    sqlite3_result_blob(context, folded.constData(), static_cast<int>(folded.size()),
                        SQLITE_TRANSIENT);
}

}  // namespace

bool ensureWebKeyFunction(const QSqlDatabase& store, QString* error) {
    sqlite3* db = platform::jet::sqliteHandle(store);
    if (db == nullptr) {
        if (error) {
            *error = QStringLiteral("The store is not an SQLite connection.");
        }
        return false;
    }
    // Made once per connection: replacing a function that a statement uses would fail.
    if (SqliteStatement probe; probe.prepare(db, QByteArrayLiteral("select WebKey(null)"))) {
        return true;
    }
    if (sqlite3_create_function_v2(db, kName, 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   webKey, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        }
        return false;
    }
    return true;
}

QString webKeyTerm(const QString& column) {
    return QLatin1String(kName) + QLatin1Char('(') + column + QLatin1Char(')');
}
