#include "corvane/engine/key_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "corvane/engine/sqlite_rows.h"
#include "platform/jet/jet_functions.h"

namespace {

// Whether a column of that affinity stores a text (else a whole number) as it is bound.
bool keepsAsBound(SqliteAffinity affinity, bool text) {
    return affinity == SqliteAffinity::Blob ||
           (text ? affinity == SqliteAffinity::Text
                 : affinity == SqliteAffinity::Integer || affinity == SqliteAffinity::Numeric);
}

// SQLite's own collations take texts stored alike for the same.
bool takesBinaryEqualAsSame(const char* collation) {
    return collation != nullptr &&
           (sqlite3_stricmp(collation, "BINARY") == 0 ||
            sqlite3_stricmp(collation, "NOCASE") == 0 || sqlite3_stricmp(collation, "RTRIM") == 0);
}

// The order of SQLite's binary collation: the bytes, then the length.
int binaryOrder(const QByteArray& a, const QByteArray& b) {
    const std::size_t common = static_cast<std::size_t>(std::min(a.size(), b.size()));
    if (const int order = common == 0 ? 0 : std::memcmp(a.constData(), b.constData(), common)) {
        return order;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The length of the text without its trailing blanks, which rtrim() drops, and only those.
std::size_t trimmedSize(const std::string& text) {
    std::size_t size = text.size();
    while (size > 0 && text[size - 1] == ' ') {
        --size;
    }
    return size;
}

}  // namespace

KeyCheck::KeyCheck(std::vector<Part> parts)
    : parts_(std::move(parts)),
      last_(parts_.size()),
      current_(parts_.size()),
      letters_(parts_.size()),
      sound_(!parts_.empty()) {}

std::vector<KeyCheck::Part> KeyCheck::storedAsBound(sqlite3* db, const char* schema,
                                                    const QByteArray& table,
                                                    const std::vector<Column>& columns) {
    std::vector<Part> parts;
    for (const Column& column : columns) {
        const char* declared = nullptr;
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(db, schema, table.constData(), column.name.constData(),
                                          &declared, &collation, nullptr, nullptr,
                                          nullptr) != SQLITE_OK ||
            !keepsAsBound(sqliteAffinity(QString::fromUtf8(declared)), column.part.folded) ||
            !takesBinaryEqualAsSame(collation)) {
            return {};
        }
        parts.push_back(column.part);
    }
    return parts;
}

void KeyCheck::foldedOneToOne(const std::string& text, Letters& letters) {
    if (!text.empty() && text.back() == ' ') {
        oneToOne_ = false;
        return;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            oneToOne_ = false;
            return;
        }
        letters.lower = letters.lower || (c >= 'a' && c <= 'z');
        letters.upper = letters.upper || (c >= 'A' && c <= 'Z');
    }
    oneToOne_ = !(letters.lower && letters.upper);
}

bool KeyCheck::next(const CopiedCell* row) {
    if (!sound_ || (!rising_ && !oneToOne_)) {
        return false;
    }
    int order = first_ ? 1 : 0;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const CopiedCell& cell = row[parts_[p].cell];
        Value& value = current_[p];
        if (parts_[p].folded) {
            if (cell.kind != CopiedCell::Kind::Text) {
                sound_ = false;
                return false;
            }
            if (oneToOne_) {
                foldedOneToOne(cell.text, letters_[p]);
            }
            // Keys that rise folded by case and blanks are distinct on the web only when
            // they are plain ASCII: the web's collation also takes accented letters for plain
            // ones ("é" for "e"), and ASCII signs for some of them (a backslash for "Ä").
            if (rising_ && !isPlainAscii(reinterpret_cast<const unsigned char*>(cell.text.data()),
                                         static_cast<int>(cell.text.size()))) {
                rising_ = false;
            }
            if (rising_) {
                platform::jet::lowerCaseText(
                    QByteArrayView(cell.text.data(),
                                   static_cast<qsizetype>(trimmedSize(cell.text))),
                    value.text);
                if (order == 0) {
                    order = binaryOrder(value.text, last_[p].text);
                }
            }
        } else {
            if (cell.kind != CopiedCell::Kind::Integer) {
                sound_ = false;
                return false;
            }
            value.number = cell.integer;
            if (order == 0) {
                order = value.number < last_[p].number ? -1 : value.number > last_[p].number;
            }
        }
    }
    first_ = false;
    if (rising_) {
        rising_ = order > 0;
        std::swap(last_, current_);
    }
    return rising_;
}

KeysSeen KeyCheck::seen() const {
    if (!sound_) {
        return KeysSeen::Unknown;
    }
    if (rising_) {
        return KeysSeen::Rising;
    }
    return oneToOne_ ? KeysSeen::FoldedAsStored : KeysSeen::Unknown;
}
