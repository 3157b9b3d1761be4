/*
 * Finds local rows on their way out whose web key, folded as the web compares it, also belongs to
 * a row that stays, and settles both in the local copy. A first scan groups the leaving rows by
 * folded key, a second looks up each staying row among those keys, and only then are the two
 * collected rowid lists written. WebKeyReader builds the keys for both scans; a failed prepare or
 * step in Store throws, and the function returns the message as its text.
 */
#include "corvane/engine/shared_web_rows.h"

#include <sqlite3.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

#include "corvane/engine/list_builders.h"
#include "corvane/engine/sqlite_rows.h"
#include "corvane/shared/web_key_collation.h"
#include "platform/jet/sqlite_handle.h"

namespace {

struct SharedRowsFailure {
    QString text;
};

// The key of the row a statement stands on, from its column `first` on, as the web compares
// it: each text column folded, any other by its stored text. Each part starts with its kind
// and length, so that no two keys run into each other.
class WebKeyReader {
  public:
    explicit WebKeyReader(std::vector<bool> text) : text_(std::move(text)) {}

    // The result is the reader's own buffer, overwritten by the next call: a caller that keeps a
    // key must store a copy, as the hash and the set below do.
    const QByteArray& read(sqlite3_stmt* row, int first) {
        key_.resize(0);
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const int column = first + static_cast<int>(i);
            part_.resize(0);
            const bool null = sqlite3_column_type(row, column) == SQLITE_NULL;
            if (!null) {
                // The text call comes before the byte count: it turns a number into UTF-8 text
                // first, and the count is then the length of that text.
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
                const QByteArrayView value(bytes, sqlite3_column_bytes(row, column));
                if (text_[i]) {
                    WebKeyFoldUtf8(value, part_);
                } else {
                    part_.append(value);
                }
            }
            const qsizetype size = part_.size();
            // The flag keeps null apart from an empty text, both of length 0. The lengths keep
            // ("ab", "c"), written with 2 and 1, apart from ("a", "bc"), written with 1 and 2.
            key_.append(null ? '\1' : '\0');
            key_.append(reinterpret_cast<const char*>(&size), sizeof size);
            key_.append(part_);
        }
        return key_;
    }

  private:
    std::vector<bool> text_;
    QByteArray part_;
    QByteArray key_;
};

class Store {
  public:
    explicit Store(sqlite3* db) : db_(db) {}

    void prepare(SqliteStatement& statement, const QString& sql) {
        if (!statement.prepare(db_, sql.toUtf8())) {
            fail(sql);
        }
    }
    bool step(sqlite3_stmt* statement, const QString& sql) {
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            fail(sql);
        }
        return rc == SQLITE_ROW;
    }
    // Runs `sql` once for each rowid.
    void runFor(const std::vector<qint64>& rowids, const QString& sql) {
        if (rowids.empty()) {
            return;
        }
        SqliteStatement statement;
        prepare(statement, sql);
        for (const qint64 rowid : rowids) {
            sqlite3_bind_int64(statement.get(), 1, rowid);
            step(statement.get(), sql);
            // A stepped statement refuses a new binding until it is reset, so without this the
            // second rowid would not be bound.
            sqlite3_reset(statement.get());
        }
    }

  private:
    [[noreturn]] void fail(const QString& sql) const {
        throw SharedRowsFailure{QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral("\r\n") +
                                sql};
    }

    sqlite3* db_;
};

}  // namespace

QString keepWebRowsStillNeeded(const QSqlDatabase& store, const ExplorationNames& names,
                               const std::vector<qint64>* leftTheSource) {
    // Filled in step with keyList: flag i belongs to key i, which both selects below return as
    // column 2 + i. A key not found among the compared columns counts as not text and is compared
    // by its bytes.
    std::vector<bool> text;
    QStringList keyList;
    for (const QString& k : names.keys) {
        bool isText = false;
        for (const SyncColumn& c : names.compared) {
            isText = isText || (c.name.compare(k, Qt::CaseInsensitive) == 0 && isTextType(c.type));
        }
        text.push_back(isText);
        keyList.append(bracketName(k));
    }
    if (std::find(text.begin(), text.end(), true) == text.end()) {
        return {};
    }
    sqlite3* db = platform::jet::sqliteHandle(store);
    if (db == nullptr) {
        return QStringLiteral("The store is not an SQLite connection.");
    }
    // The rows are read and written by their rowid, under a name no column hides.
    QString rowid;
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        if (rowid.isEmpty() &&
            !names.allColumns.contains(QLatin1String(name), Qt::CaseInsensitive)) {
            rowid = QLatin1String(name);
        }
    }
    if (rowid.isEmpty()) {
        return QStringLiteral("The local copy %1 has columns named rowid, _rowid_ and oid.")
            .arg(names.table);
    }
    const QString t = bracketName(names.table);
    const QString keys = keyList.join(QStringLiteral(", "));
    try {
        Store s(db);
        WebKeyReader reader(text);
        // Rows gone from the web: those the run deletes there, and those the web deleted
        // that the source no longer holds (a write-back removed them).
        const QString goneState = QStringLiteral(
                                      " (SyncStatus = 'D' or (SyncStatus = 'R' and not exists "
                                      "(select 1 from ") +
                                  names.workTable + QStringLiteral(" where ") +
                                  sqliteKeyJoin(names) + QStringLiteral(")))");
        const QString goneRows =
            QStringLiteral("select ") + rowid + QStringLiteral(", SyncStatus = 'D', ") + keys +
            QStringLiteral(" from ") + t + QStringLiteral(" where") + goneState +
            (leftTheSource ? QStringLiteral(" and ") + rowid + QStringLiteral(" = ?") : QString());
        QHash<QByteArray, std::vector<qint64>> gone;  // web key -> the rows to delete ("D")
        SqliteStatement read;
        s.prepare(read, goneRows);
        auto readGone = [&] {
            while (s.step(read.get(), goneRows)) {
                // Looking the key up creates its entry, so an 'R' row makes its key count as gone
                // while adding no rowid to delete.
                std::vector<qint64>& rows = gone[reader.read(read.get(), 2)];
                if (sqlite3_column_int(read.get(), 1) != 0) {
                    rows.push_back(sqlite3_column_int64(read.get(), 0));
                }
            }
            sqlite3_reset(read.get());
        };
        if (leftTheSource) {
            for (const qint64 row : *leftTheSource) {
                sqlite3_bind_int64(read.get(), 1, row);
                readGone();
            }
        } else {
            readGone();
        }
        if (gone.isEmpty()) {
            return {};
        }
        // The rows that stay with one of those web keys: the settled ones are sent again.
        const QString stayingRows = QStringLiteral("select ") + rowid +
                                    QStringLiteral(", SyncStatus in ('S', 'W'), ") + keys +
                                    QStringLiteral(" from ") + t +
                                    QStringLiteral(" where SyncStatus not in ('D', 'R')");
        SqliteStatement staying;
        s.prepare(staying, stayingRows);
        // A set, so that two staying rows with one key do not list its leaving rows twice. A 'D'
        // row whose key does not get here keeps its mark.
        QSet<QByteArray> shared;
        std::vector<qint64> sendAgain;
        while (s.step(staying.get(), stayingRows)) {
            const QByteArray& key = reader.read(staying.get(), 2);
            if (!gone.contains(key)) {
                continue;
            }
            shared.insert(key);
            if (sqlite3_column_int(staying.get(), 1) != 0) {
                sendAgain.push_back(sqlite3_column_int64(staying.get(), 0));
            }
        }
        std::vector<qint64> leaveLocally;
        for (const QByteArray& key : shared) {
            const auto rows = gone.constFind(key);
            leaveLocally.insert(leaveLocally.end(), rows->begin(), rows->end());
        }
        // The writes wait until both scans have ended, so neither reads a table being changed.
        // With row 4 'D' as "Perche" and row 9 'S' as "Perché", gone holds 4 under the common key,
        // row 9 becomes 'U' and row 4 is deleted. If the second statement fails, the updates are
        // already made, and undoing them is up to the caller's transaction.
        s.runFor(sendAgain, QStringLiteral("update ") + t +
                                QStringLiteral(" set SyncStatus = 'U' where ") + rowid +
                                QStringLiteral(" = ?"));
        s.runFor(leaveLocally, QStringLiteral("delete from ") + t + QStringLiteral(" where ") +
                                   rowid + QStringLiteral(" = ?"));
    } catch (const SharedRowsFailure& failure) {
        return failure.text;
    }
    return {};
}
