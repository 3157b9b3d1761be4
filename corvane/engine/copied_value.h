#pragma once

#include <QVariant>

#include <string>

#include "corvane/engine/sync_table.h"
#include "platform/jet/schema_ini.h"

struct sqlite3_stmt;

// A work-table value held between the source row it came from and the insert that takes
// it: the insert binds it without copying, so it must stay unchanged until that insert has
// run. Reused row after row, its text keeps its room.
struct CopiedCell {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    std::string text;  // UTF-8
    // Set by the read that made the value when the file's code page could not hold a
    // character of the source's text, which became '?' as in the file.
    bool charactersReplaced = false;

    // Binds the value to parameter `parameter` of `insert`, without a copy of the text.
    bool bindTo(sqlite3_stmt* insert, int parameter) const;
};

// One column of the direct copy of a source into the exploration's work table: the value a
// source row gives becomes exactly the value the export file and its load would have made
// of it. The common values (plain texts, whole numbers, finite doubles, dates in the stored
// form, Booleans, Nulls) go as they are; any other takes the export's spelling and the
// load's reading of it, without the file between them.
class CopiedColumn {
  public:
    // `field` is the column's field as the load reads it from the export's schema section
    // `schema`, which must outlive the column.
    CopiedColumn(const SyncColumn& column, bool isKey, platform::jet::TextField field,
                 const platform::jet::TextTableSchema& schema);

    // Sets `into` to the work table's value for column `column` of the row `row` stands
    // on. False when the file could not carry the value unchanged in meaning (a text in a
    // number column that would split its line, a value the load refuses): the file's own
    // path must then run, to give its own result.
    bool read(sqlite3_stmt* row, int column, CopiedCell& into) const;

  private:
    bool readThroughText(const QVariant& value, CopiedCell& into) const;

    enum class Kind { Text, WholeNumber, Decimal, Date, Boolean, Other };
    int type_ = 0;
    bool isKey_ = false;
    bool exported_ = false;
    platform::jet::TextField field_;
    const platform::jet::TextTableSchema* schema_;
    Kind kind_ = Kind::Other;
};
