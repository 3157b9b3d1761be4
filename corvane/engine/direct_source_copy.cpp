#include "corvane/engine/direct_source_copy.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "corvane/engine/copied_value.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/export_value.h"
#include "corvane/engine/key_check.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/source_export.h"
#include "corvane/engine/sqlite_rows.h"
#include "corvane/engine/text_layout.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/sql_tokens.h"
#include "platform/jet/sqlite_handle.h"

namespace {

// The copy's rows all or none: rolled back unless released.
class Savepoint {
  public:
    explicit Savepoint(sqlite3* db) : db_(db) {
        open_ = sqlite3_exec(db_, "SAVEPOINT direct_source_copy", nullptr, nullptr, nullptr) ==
                SQLITE_OK;
    }
    ~Savepoint() { rollback(); }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    bool isOpen() const { return open_; }
    bool release() {
        open_ =
            sqlite3_exec(db_, "RELEASE direct_source_copy", nullptr, nullptr, nullptr) != SQLITE_OK;
        return !open_;
    }
    bool rollback() {
        if (!open_) {
            return true;
        }
        const bool undone = sqlite3_exec(db_, "ROLLBACK TO direct_source_copy", nullptr, nullptr,
                                         nullptr) == SQLITE_OK;
        sqlite3_exec(db_, "RELEASE direct_source_copy", nullptr, nullptr, nullptr);
        open_ = false;
        return undone;
    }

  private:
    sqlite3* db_;
    bool open_ = false;
};

// Source rows go into the work table this many to an insert statement: the statement's
// own work (its start, its cursor on the table, its end) is then paid once a batch rather
// than once a row. Kept under the smallest limit of parameters SQLite has had.
int rowsPerInsert(int columns) {
    constexpr int kRows = 64;
    constexpr int kParameters = 999;
    return std::max(1, std::min(kRows, kParameters / std::max(1, columns)));
}

// "INSERT INTO W (c1, ..., SyncStatus) VALUES (?, ..., ''), ..." for `rows` rows: the
// source's rows come with an empty status.
QString insertStatement(const QString& workTable, const QStringList& names, int rows) {
    QStringList marks(names.size(), QStringLiteral("?"));
    const QString row =
        QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QStringLiteral(", '')");
    QStringList all(rows, row);
    return QStringLiteral("INSERT INTO ") + workTable + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(", SyncStatus) VALUES ") +
           all.join(QStringLiteral(", "));
}

// The parts of the key the copy watches: every key column, a text one folded; none when the
// work table could store one of them otherwise than it is bound.
std::vector<KeyCheck::Part> keyParts(sqlite3* into, const QString& workTable,
                                     const QList<SyncColumn>& columns, const QStringList& keys) {
    std::vector<KeyCheck::Column> keyColumns;
    for (const QString& k : keys) {
        qsizetype at = 0;
        while (at < columns.size() && columns[at].name.compare(k, Qt::CaseInsensitive) != 0) {
            ++at;
        }
        if (at == columns.size()) {
            return {};
        }
        keyColumns.push_back(
            {columns[at].name.toUtf8(), {static_cast<int>(at), isTextType(columns[at].type)}});
    }
    return KeyCheck::storedAsBound(into, "temp", bareName(workTable).toUtf8(), keyColumns);
}

}  // namespace

DirectCopy copySourceIntoWorkTable(const SyncSettings& sync, platform::ado::Connection& source,
                                   const QSqlDatabase& store, const QString& workTable,
                                   QString& errorText, bool keyAsRowid, KeysSeen* keysSeen,
                                   int* longestTextKey, UnheldTextNotes* unheld) {
    errorText.clear();
    if (unheld) {
        unheld->clear();
    }
    if (keysSeen) {
        *keysSeen = KeysSeen::Unknown;
    }
    if (longestTextKey) {
        *longestTextKey = -1;
    }
    sqlite3* from = platform::jet::sqliteHandle(source.Database());
    sqlite3* into = platform::jet::sqliteHandle(store);
    if (from == nullptr || into == nullptr || from == into) {
        return DirectCopy::GivenWay;
    }
    const QList<SyncColumn> columns = columnsWithoutStatus(sync.Tabella);
    const QStringList keys = sync.primaryKeyColumns();
    const auto schema = platform::jet::parseSchemaSection(
        exportSchemaSection(columns, TMP_DB_FILE).join(QStringLiteral("\r\n")), TMP_DB_FILE);
    if (!schema || schema->fields.size() != columns.size() || columns.isEmpty() ||
        (columns.size() == 1 && !isExportedType(columns[0].type))) {
        return DirectCopy::GivenWay;
    }

    // The query as the recordset runs it: one statement that only reads.
    SqliteStatement query;
    if (!query.prepare(from, sync.StringaSql.toUtf8()) || !sqlite3_stmt_readonly(query.get())) {
        return DirectCopy::GivenWay;
    }
    const int resultColumns = sqlite3_column_count(query.get());
    QStringList resultNames;
    for (int i = 0; i < resultColumns; ++i) {
        const auto name = recordsetColumnName(query.get(), i);
        if (!name) {
            return DirectCopy::GivenWay;
        }
        resultNames.append(*name);
    }
    std::vector<CopiedColumn> copied;
    std::vector<int> sourceColumn;
    std::vector<std::size_t> textKeyCells;  // whose length the web's key must hold
    std::vector<std::size_t> keyCells;
    QStringList names;
    int rowidColumn = -1;  // the key column that is the work table's rowid
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (keyAsRowid && keys.size() == 1 &&
            columns[i].name.compare(keys[0], Qt::CaseInsensitive) == 0) {
            rowidColumn = static_cast<int>(i);
        }
        qsizetype at = 0;
        while (at < resultNames.size() &&
               resultNames[at].compare(columns[i].name, Qt::CaseInsensitive) != 0) {
            ++at;
        }
        if (at == resultNames.size()) {
            return DirectCopy::GivenWay;  // the export names the missing column
        }
        const bool isKey = keys.contains(columns[i].name, Qt::CaseInsensitive);
        if (isKey) {
            keyCells.push_back(static_cast<std::size_t>(i));
        }
        if (isKey && isTextType(columns[i].type)) {
            textKeyCells.push_back(static_cast<std::size_t>(i));
        }
        copied.emplace_back(columns[i], isKey, schema->fields[i], *schema);
        sourceColumn.push_back(static_cast<int>(at));
        names.append(platform::jet::sql::quoteName(columns[i].name));
    }
    if (keyAsRowid && rowidColumn < 0) {
        return DirectCopy::KeyOutOfOrder;
    }
    // A rowid takes whole numbers only, and a key in rising order keeps the rows in the
    // source's order, as a rowid of their own would.
    KeyCheck keyCheck(keyAsRowid ? std::vector<KeyCheck::Part>{{rowidColumn, false}}
                                 : keyParts(into, workTable, columns, keys));
    const int width = static_cast<int>(copied.size());
    const int batchRows = rowsPerInsert(width);
    auto insertFor = [&](int rowCount, SqliteStatement& statement) {
        return statement.prepare(into, insertStatement(workTable, names, rowCount).toUtf8());
    };
    SqliteStatement batch;
    if (!insertFor(batchRows, batch)) {
        return DirectCopy::GivenWay;
    }

    Savepoint savepoint(into);
    if (!savepoint.isOpen()) {
        return DirectCopy::GivenWay;
    }
    // A batch's values wait here until its insert runs.
    std::vector<CopiedCell> cells(static_cast<std::size_t>(batchRows) * copied.size());
    auto insertRows = [&](sqlite3_stmt* insert, int rowCount) {
        const int values = rowCount * width;
        for (int v = 0; v < values; ++v) {
            if (!cells[static_cast<std::size_t>(v)].bindTo(insert, v + 1)) {
                return false;
            }
        }
        const bool done = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        return done;
    };
    // Values whose text the file's code page cannot hold, handed over once the copy stands.
    UnheldTextNotes unheldHere;
    // A source value's text as the log names it, UTF-8, added to `into`: a text as it is,
    // anything else as the recordset spells it.
    auto appendSourceText = [&](std::size_t c, std::string& into) {
        sqlite3_value* value = sqlite3_column_value(query.get(), sourceColumn[c]);
        if (sqlite3_value_type(value) == SQLITE_TEXT) {
            into.append(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                        static_cast<std::size_t>(sqlite3_value_bytes(value)));
        } else {
            into.append(recordsetValue(query.get(), sourceColumn[c]).toString().toStdString());
        }
    };
    std::string unheldKey, unheldValue;  // reused note after note
    auto noteUnheld = [&](qint64 workRow, std::size_t c) {
        unheldKey.clear();
        for (const std::size_t k : keyCells) {
            if (!unheldKey.empty()) {
                unheldKey.append(", ");
            }
            unheldKey.append(columns[static_cast<qsizetype>(k)].name.toStdString());
            unheldKey.append(" = ");
            appendSourceText(k, unheldKey);
        }
        unheldValue.clear();
        appendSourceText(c, unheldValue);
        unheldHere.note(workRow, columns[static_cast<qsizetype>(c)].name, unheldKey, unheldValue);
    };
    std::size_t longestKey = 0;
    bool keysAllText = true;
    bool complete = true;
    bool inKeyOrder = true;
    int step = SQLITE_ROW;
    qint64 rows = 0;
    int waiting = 0;  // rows read into `cells` and not yet inserted
    while (complete && (step = sqlite3_step(query.get())) == SQLITE_ROW) {
        ++rows;
        CopiedCell* row = &cells[static_cast<std::size_t>(waiting) * copied.size()];
        for (std::size_t c = 0; c < copied.size() && complete; ++c) {
            complete = copied[c].read(query.get(), sourceColumn[c], row[c]);
        }
        if (unheld) {
            // The row's rowid in the work table: its key, or its place in the source's order
            // in a table filled from empty.
            const qint64 workRow = rowidColumn >= 0 ? row[rowidColumn].integer : rows;
            for (std::size_t c = 0; c < copied.size() && complete; ++c) {
                if (row[c].charactersReplaced) {
                    noteUnheld(workRow, c);
                }
            }
        }
        for (const std::size_t c : textKeyCells) {
            keysAllText = keysAllText && row[c].kind == CopiedCell::Kind::Text;
            longestKey = std::max(longestKey, row[c].text.size());
        }
        if (complete && !keyCheck.next(row) && keyAsRowid) {
            inKeyOrder = false;
            complete = false;
        }
        if (complete && ++waiting == batchRows) {
            complete = insertRows(batch.get(), waiting);
            waiting = 0;
        }
    }
    if (complete && waiting > 0) {
        SqliteStatement rest;
        complete = insertFor(waiting, rest) && insertRows(rest.get(), waiting);
    }
    if (complete && step == SQLITE_DONE && savepoint.release()) {
        // The messages the export gives for the columns it cannot carry.
        for (const SyncColumn& c : columns) {
            if (schemaType(c).isEmpty()) {
                reportUntypedColumn(c.name);
            }
        }
        for (const SyncColumn& c : columns) {
            if (rows > 0 && !isExportedType(c.type)) {
                reportUnknownFieldType(c.name);
            }
        }
        if (unheld) {
            *unheld = std::move(unheldHere);
        }
        if (keysSeen) {
            *keysSeen = keyCheck.seen();
        }
        if (longestTextKey && keysAllText) {
            *longestTextKey = static_cast<int>(std::min<std::size_t>(longestKey, INT_MAX));
        }
        return DirectCopy::Copied;
    }
    if (!savepoint.rollback()) {
        errorText = QStringLiteral("Corvane - copySourceIntoWorkTable() - ") +
                    QString::fromUtf8(sqlite3_errmsg(into)) + QStringLiteral(" (") +
                    QString::number(kDefaultErrorNumber) + QLatin1Char(')');
        return DirectCopy::Failed;
    }
    return inKeyOrder ? DirectCopy::GivenWay : DirectCopy::KeyOutOfOrder;
}
