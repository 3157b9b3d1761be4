// The upload file written straight from a statement on the store: the values the file
// takes most often (texts of plain ASCII, whole numbers, Booleans, stored dates, Nulls) are
// spelled from SQLite's own values, every other one through the recordset's value and the
// one spelling of the file, so that the file is the one the recordset would give.
#include <sqlite3.h>

#include <optional>
#include <vector>

#include "corvane/engine/exchange_file.h"
#include "corvane/engine/sqlite_rows.h"
#include "corvane/shared/errors.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/field_types.h"
#include "platform/codec/cp1252.h"
#include "platform/jet/sqlite_handle.h"
#include "platform/jet/text_table.h"
#include "platform/jet/text_table_dates.h"

namespace {

struct FileColumn {
    int index = 0;  // in the statement's result
    int type = 0;   // the ADO type the recordset would report
    QString name;
};

void appendNumber(QByteArray& out, int n) {
    char digits[12];
    int at = 0;
    const bool negative = n < 0;
    unsigned value = negative ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
        digits[at++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (negative) {
        out += '-';
    }
    while (at > 0) {
        out += digits[--at];
    }
}

// The common values, spelled from the statement's own; false for any other.
bool appendPlainValue(QByteArray& out, sqlite3_stmt* row, const FileColumn& column) {
    using namespace platform::ado;
    const int storage = sqlite3_column_type(row, column.index);
    if (storage == SQLITE_NULL) {
        out += "\\N\t";
        return true;
    }
    if (storage == SQLITE_INTEGER && (column.type == adBoolean || isNumberType(column.type))) {
        const sqlite3_int64 n = sqlite3_column_int64(row, column.index);
        if (column.type == adBoolean) {
            out += n != 0 ? "\"-1\"\t" : "\"0\"\t";
        } else {
            out += '"';
            out += QByteArray::number(static_cast<qlonglong>(n));
            out += "\"\t";
        }
        return true;
    }
    if (storage != SQLITE_TEXT) {
        return false;
    }
    const unsigned char* text = sqlite3_column_text(row, column.index);
    const int size = sqlite3_column_bytes(row, column.index);
    if (isDateType(column.type)) {
        const auto p = platform::jet::storedDateParts(
            QByteArrayView(reinterpret_cast<const char*>(text), size));
        if (!p) {
            return false;
        }
        out += '"';
        const int parts[] = {p->year, p->month, p->day, p->hour, p->minute, p->second};
        const char separators[] = {'-', '-', ' ', ':', ':'};
        for (int i = 0; i < 6; ++i) {
            if (i > 0) {
                out += separators[i - 1];
            }
            appendNumber(out, parts[i]);
        }
        out += "\"\t";
        return true;
    }
    if (!isTextType(column.type) || !isPlainAscii(text, size)) {
        return false;
    }
    out += '"';
    for (int i = 0; i < size; ++i) {
        const char c = static_cast<char>(text[i]);
        if (c == '\\' || c == '\t' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += "\"\t";
    return true;
}

// Where each column of the file stands in a statement's result, with the type the recordset
// would report for it; nullopt when a column cannot be found so.
struct FileLayout {
    std::vector<FileColumn> columns;
    qsizetype statusAt = -1;
};

std::optional<FileLayout> fileLayout(const SyncTableDefinition& Tabella, sqlite3_stmt* query) {
    // The columns by name as the recordset finds them, with the types it reports.
    const int count = sqlite3_column_count(query);
    QStringList names;
    QList<int> types;
    for (int i = 0; i < count; ++i) {
        const auto name = recordsetColumnName(query, i);
        const char* declared = sqlite3_column_decltype(query, i);
        if (!name || declared == nullptr || *declared == 0) {
            return std::nullopt;
        }
        names.append(*name);
        types.append(platform::ado::fromSqliteDeclaredType(QString::fromUtf8(declared)).type);
    }
    FileLayout layout;
    for (const SyncColumn& c : Tabella.columns) {
        qsizetype at = 0;
        while (at < names.size() && names[at].compare(c.name, Qt::CaseInsensitive) != 0) {
            ++at;
        }
        if (at == names.size()) {
            return std::nullopt;  // it names the missing column
        }
        if (c.name == QLatin1String("SyncStatus")) {
            layout.statusAt = static_cast<qsizetype>(layout.columns.size());
        }
        layout.columns.push_back({static_cast<int>(at), types[at], names[at]});
    }
    return layout;
}

QString fileFailure(const QString& description) {
    return QStringLiteral("Corvane - saveRecordsetIntoFile() - ") + description +
           QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QLatin1Char(')');
}

// Writes the rows `next` steps `query` to, one line each, until it answers anything but
// SQLITE_ROW; SQLITE_DONE ends the file well. "" on success, else the error text.
template <typename Step>
QString writeRowsFile(const FileLayout& layout, sqlite3* db, sqlite3_stmt* query,
                      const QString& path, Step next) {
    platform::jet::TextFileWriter file;
    QString error;
    auto failed = [&](const QString& description) {
        file.close();
        return fileFailure(description);
    };
    if (!file.open(path, &error)) {
        return failed(error);
    }
    int step = next();
    if (step != SQLITE_ROW) {
        if (step != SQLITE_DONE) {
            return failed(QString::fromUtf8(sqlite3_errmsg(db)));
        }
        return failed(
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    }
    const std::vector<FileColumn>& columns = layout.columns;
    const qsizetype statusAt = layout.statusAt;
    // A row goes to the file whole: one whose value fails leaves nothing of itself.
    QByteArray line;
    QString piece;
    try {
        for (; step == SQLITE_ROW; step = next()) {
            // The status first, as it stands, then the other columns in the definition's
            // order.
            line.clear();
            line += '"';
            if (statusAt >= 0) {
                const FileColumn& status = columns[statusAt];
                const auto* text = sqlite3_column_text(query, status.index);
                const int size = sqlite3_column_bytes(query, status.index);
                if (sqlite3_column_type(query, status.index) == SQLITE_TEXT &&
                    isPlainAscii(text, size)) {
                    line.append(reinterpret_cast<const char*>(text), size);
                } else {
                    line += platform::toAnsi(recordsetValue(query, status.index).toString());
                }
            }
            line += "\"\t";
            for (qsizetype c = 0; c < static_cast<qsizetype>(columns.size()); ++c) {
                if (c == statusAt || appendPlainValue(line, query, columns[c])) {
                    continue;
                }
                piece.clear();
                appendExchangeValue(piece, recordsetValue(query, columns[c].index), columns[c].type,
                                    columns[c].name);
                line += platform::toAnsi(piece);
            }
            line += "\r\n";
            file.writeBytes(line);
            if (!file.flushIfFull(&error)) {
                return failed(error);
            }
        }
    } catch (const ExchangeValueFailure& failure) {
        return failed(failure.description);
    }
    if (step != SQLITE_DONE) {
        return failed(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    if (!file.close(&error)) {
        return failed(error);
    }
    return QString();
}

}  // namespace

std::optional<QString> saveStoreRowsIntoFile(const SyncTableDefinition& Tabella,
                                             const QSqlDatabase& store, const QString& select,
                                             const QString& path) {
    sqlite3* db = platform::jet::sqliteHandle(store);
    SqliteStatement query;
    if (db == nullptr || !query.prepare(db, select.toUtf8())) {
        return std::nullopt;
    }
    const auto layout = fileLayout(Tabella, query.get());
    if (!layout) {
        return std::nullopt;
    }
    return writeRowsFile(*layout, db, query.get(), path, [&] { return sqlite3_step(query.get()); });
}

std::optional<QString> saveStoreRowsByIdIntoFile(const SyncTableDefinition& Tabella, sqlite3* db,
                                                 const QString& select,
                                                 const std::vector<qint64>& rowIds,
                                                 const QString& path) {
    SqliteStatement query;
    if (db == nullptr || !query.prepare(db, select.toUtf8()) ||
        sqlite3_bind_parameter_count(query.get()) != 2) {
        return std::nullopt;
    }
    const auto layout = fileLayout(Tabella, query.get());
    if (!layout) {
        return std::nullopt;
    }
    // One read of the whole batch: the rows come from one state of the local copy, and the
    // store's locks are taken once instead of once a row.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::nullopt;
    }
    // Row ids that follow one another are read as one range, in one pass of the table. Row
    // ids are unique, so a range of n consecutive ids that gives n rows gave each of them;
    // one that gives fewer would leave rows out of the file while the batch settles them as
    // sent, so it ends the file as an error.
    std::size_t next = 0;
    std::size_t rangeEnd = 0;  // past the last id of the range being read
    bool missing = false;
    std::size_t missingFrom = 0;
    const QString written = writeRowsFile(*layout, db, query.get(), path, [&] {
        if (next == rangeEnd) {
            if (next == rowIds.size()) {
                return SQLITE_DONE;
            }
            rangeEnd = next + 1;
            while (rangeEnd < rowIds.size() && rowIds[rangeEnd] == rowIds[rangeEnd - 1] + 1) {
                ++rangeEnd;
            }
            sqlite3_reset(query.get());
            sqlite3_bind_int64(query.get(), 1, rowIds[next]);
            sqlite3_bind_int64(query.get(), 2, rowIds[rangeEnd - 1]);
            missingFrom = next;
        }
        const int step = sqlite3_step(query.get());
        if (step == SQLITE_ROW) {
            ++next;
        } else if (step == SQLITE_DONE) {
            missing = true;
            return SQLITE_MISUSE;
        }
        return step;
    });
    sqlite3_reset(query.get());
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (missing) {
        const qint64 first = rowIds[missingFrom];
        const qint64 last = rowIds[rangeEnd - 1];
        return fileFailure(first == last
                               ? QStringLiteral("the local row %1 of the batch is gone").arg(first)
                               : QStringLiteral("a local row of the batch from %1 to %2 is gone")
                                     .arg(first)
                                     .arg(last));
    }
    return written;
}
