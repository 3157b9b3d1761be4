#pragma once

#include <QByteArray>

#include <vector>

#include "corvane/engine/copied_value.h"

struct sqlite3;

// Whether the keys of the rows a copy writes come strictly rising, each row's above the
// last, in the order in which the search for duplicate keys compares them: a text key
// column as that search folds it (trailing blanks dropped, then LCase), byte by byte; any
// other key column as a whole number. Keys rising so hold no Null and no two that the
// search would take for the same key, as a tuple of several columns too. A value the check
// cannot place with certainty (a Null, a text in a number column, a number in a text one)
// ends the rise just as a key below the last does: the caller then takes the long way.
// Only the last key is kept.
class RisingKeys {
  public:
    struct Part {
        int cell = 0;         // the key column's place in a row of cells
        bool folded = false;  // a text column, compared folded; else a whole number
    };

    // Never rising without parts.
    explicit RisingKeys(std::vector<Part> parts);

    // The parts of a key whose columns, each in table `table` of schema `schema` of `db`,
    // store every value compared as it is bound: a text column storing texts as texts
    // (the affinity of "text" or "blob"), any other whole numbers as whole numbers ("integer",
    // "numeric" or "blob"). Empty when one of them does not.
    struct Column {
        QByteArray name;  // UTF-8
        Part part;
    };
    static std::vector<Part> storedAsBound(sqlite3* db, const char* schema, const QByteArray& table,
                                           const std::vector<Column>& columns);

    // Takes the next row's key; false, from then on, once a key is not above the last.
    bool next(const CopiedCell* row);
    bool rising() const { return rising_; }

  private:
    struct Value {
        QByteArray text;  // folded
        qint64 number = 0;
    };

    std::vector<Part> parts_;
    std::vector<Value> last_;
    std::vector<Value> current_;
    bool first_ = true;
    bool rising_ = true;
};
