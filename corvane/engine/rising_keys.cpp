/*
 * Tests row by row whether a copy's keys arrive strictly rising, holding two keys: the last one
 * accepted and the one being read. storedAsBound yields the parts for the constructor, and its
 * empty result on a failed check gives an object that is never rising. After that next() takes the
 * rows in writing order, and rising_ once false stays false.
 */
#include "corvane/engine/rising_keys.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "corvane/engine/sqlite_rows.h"
#include "platform/jet/jet_functions.h"

namespace {

// Whether a column of that affinity stores a text (else a whole number) as it is bound.
bool keepsAsBound(SqliteAffinity affinity, bool text) {
    // Text affinity would store a bound 12 as '12', and Integer or Numeric a bound '12' as 12, so
    // the stored key would no longer compare as the bound one; Blob converts nothing.
    return affinity == SqliteAffinity::Blob ||
           (text ? affinity == SqliteAffinity::Text
                 : affinity == SqliteAffinity::Integer || affinity == SqliteAffinity::Numeric);
}

// The order of SQLite's binary collation: the bytes, then the length.
int binaryOrder(const QByteArray& a, const QByteArray& b) {
    const std::size_t common = static_cast<std::size_t>(std::min(a.size(), b.size()));
    if (const int order = common == 0 ? 0 : std::memcmp(a.constData(), b.constData(), common)) {
        return order;
    }
    // With the common bytes equal the shorter goes first: "ab" comes before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

RisingKeys::RisingKeys(std::vector<Part> parts)
    : parts_(std::move(parts)),
      last_(parts_.size()),
      current_(parts_.size()),
      rising_(!parts_.empty()) {}

std::vector<RisingKeys::Part> RisingKeys::storedAsBound(sqlite3* db, const char* schema,
                                                        const QByteArray& table,
                                                        const std::vector<Column>& columns) {
    std::vector<Part> parts;
    for (const Column& column : columns) {
        const char* declared = nullptr;
        if (sqlite3_table_column_metadata(db, schema, table.constData(), column.name.constData(),
                                          &declared, nullptr, nullptr, nullptr,
                                          nullptr) != SQLITE_OK ||
            !keepsAsBound(sqliteAffinity(QString::fromUtf8(declared)), column.part.folded)) {
            return {};
        }
        parts.push_back(column.part);
    }
    return parts;
}

bool RisingKeys::next(const CopiedCell* row) {
    if (!rising_) {
        return false;
    }
    // The first row has no predecessor, so it starts as already above.
    int order = first_ ? 1 : 0;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const CopiedCell& cell = row[parts_[p].cell];
        Value& value = current_[p];
        if (parts_[p].folded) {
            if (cell.kind != CopiedCell::Kind::Text) {
                rising_ = false;
                return false;
            }
            // rtrim() drops blanks only.
            std::size_t size = cell.text.size();
            while (size > 0 && cell.text[size - 1] == ' ') {
                --size;
            }
            platform::jet::lowerCaseText(
                QByteArrayView(cell.text.data(), static_cast<qsizetype>(size)), value.text);
            // The first part that differs decides: (2, 3) is above (1, 9). Later parts are still
            // read, to check their kind and to hold them for the next row.
            if (order == 0) {
                order = binaryOrder(value.text, last_[p].text);
            }
        } else {
            if (cell.kind != CopiedCell::Kind::Integer) {
                rising_ = false;
                return false;
            }
            value.number = cell.integer;
            if (order == 0) {
                order = value.number < last_[p].number ? -1 : value.number > last_[p].number;
            }
        }
    }
    first_ = false;
    // An order of 0 is a repeated key, which ends the rise too.
    rising_ = order > 0;
    // Makes this row's key the last one without copying its texts.
    std::swap(last_, current_);
    return rising_;
}
