#pragma once

#include <QByteArray>

#include <vector>

#include "corvane/engine/copied_value.h"

struct sqlite3;

// What a copy saw of the keys of the rows it wrote, as the search for Null and duplicate
// keys would see them: that search folds a text key column as the web's collation compares
// it (WebKeyFold) and takes any other as it is stored.
enum class KeysSeen {
    Unknown,
    // Each key above the last, its texts plain ASCII folded by LCase without trailing
    // blanks, byte by byte; no Null. On ASCII that fold and the web's tell the same keys
    // apart, so no two are alike: the search would find nothing.
    Rising,
    // No Null, and two keys fold alike only when they are stored alike: every text is ASCII
    // without trailing blanks, and each text column holds no lower-case letter or no
    // upper-case one. The unique index on the key, when it can be made, shows the search
    // would find nothing.
    FoldedAsStored,
};

// Watches the keys of the rows a copy writes, row by row, keeping only the last key. A text
// column whose values are not all texts, or any other whose values are not all whole
// numbers, leaves the keys unknown.
class KeyCheck {
  public:
    struct Part {
        int cell = 0;         // the key column's place in a row of cells
        bool folded = false;  // a text column, compared folded; else a whole number
    };
    struct Column {
        QByteArray name;  // UTF-8
        Part part;
    };

    // Never anything but unknown without parts.
    explicit KeyCheck(std::vector<Part> parts);

    // The parts of a key whose columns, each in table `table` of schema `schema` of `db`,
    // store every value compared as it is bound: a text column storing texts as texts, any
    // other whole numbers as whole numbers; and whose unique index takes keys stored alike
    // for the same. Empty when one of them does not.
    static std::vector<Part> storedAsBound(sqlite3* db, const char* schema, const QByteArray& table,
                                           const std::vector<Column>& columns);

    // Takes the next row's key; true while every key so far rose.
    bool next(const CopiedCell* row);
    KeysSeen seen() const;

  private:
    struct Value {
        QByteArray text;  // folded
        qint64 number = 0;
    };
    struct Letters {
        bool lower = false;
        bool upper = false;
    };

    void foldedOneToOne(const std::string& text, Letters& letters);

    std::vector<Part> parts_;
    std::vector<Value> last_;
    std::vector<Value> current_;
    std::vector<Letters> letters_;
    bool first_ = true;
    bool sound_ = true;     // every key without Null, each part of its kind
    bool rising_ = true;    // each key above the last
    bool oneToOne_ = true;  // folding changes no two keys into one
};
