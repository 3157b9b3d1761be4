/*
 * Wraps a prepared SQLite statement and reads names and values off its rows as Qt types. The
 * statement object owns its handle until the next prepare or its destruction, while the reading
 * functions borrow a handle and copy what they take, so their results outlive the next step.
 */
#include "corvane/engine/sqlite_rows.h"

#include <sqlite3.h>

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

bool SqliteStatement::prepare(sqlite3* db, const QByteArray& sql) {
    sqlite3_finalize(stmt_);
    // Cleared at once, so that the freed handle cannot be finalized a second time if the prepare
    // below sets none.
    stmt_ = nullptr;
    const char* tail = nullptr;
    // Succeeds for exactly one statement: "select 1;" passes, "select 1; select 2" fails on its
    // tail, and blank text yields no handle.
    return sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt_, &tail) ==
               SQLITE_OK &&
           stmt_ != nullptr && (tail == nullptr || QByteArray(tail).trimmed().isEmpty());
}

std::optional<QString> recordsetColumnName(sqlite3_stmt* row, int column) {
    const auto* name = static_cast<const QChar*>(sqlite3_column_name16(row, column));
    if (name == nullptr) {
        return std::nullopt;
    }
    QString text(name);
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('.'))) {
        return std::nullopt;
    }
    return text;
}

QVariant recordsetValue(sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(row, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(row, column));
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(row, column));
            return QVariant(QByteArray(bytes, sqlite3_column_bytes(row, column)));
        }
        default: {
            const auto* text = static_cast<const QChar*>(sqlite3_column_text16(row, column));
            // The size is in bytes: "ab" gives 4, halved to 2 characters. Passing it keeps text
            // after an embedded zero character.
            const int size = sqlite3_column_bytes16(row, column);
            return QVariant(QString(text, size / static_cast<int>(sizeof(QChar))));
        }
    }
}

bool isPlainAscii(const unsigned char* text, int size) {
    for (int i = 0; i < size; ++i) {
        if (text[i] >= 0x80) {
            return false;
        }
    }
    return true;
}

// The order of the tests decides: "floating point" contains "int" and so gives Integer before
// "floa" is looked at.
SqliteAffinity sqliteAffinity(const QString& declared) {
    auto has = [&](const char* part) {
        return declared.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    if (has("int")) {
        return SqliteAffinity::Integer;
    }
    if (has("char") || has("clob") || has("text")) {
        return SqliteAffinity::Text;
    }
    if (has("blob") || declared.trimmed().isEmpty()) {
        return SqliteAffinity::Blob;
    }
    if (has("real") || has("floa") || has("doub")) {
        return SqliteAffinity::Real;
    }
    return SqliteAffinity::Numeric;
}
