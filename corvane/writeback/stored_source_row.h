#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <optional>

#include "corvane/engine/stored_form.h"
#include "corvane/writeback/row_statements.h"

namespace platform::ado {
class Recordset;
}

// The local copy's values of a source row, as the next exploration would store them: the row
// is read by its key as the exploration reads the source (a recordset, with its own reads of
// floating-point numbers, times and time stamps), and each value takes the export's form.
// The local copy of a row the write-back touched, written or not, holds these and nothing
// else: a value in any other form (the web's -1 for a source's 1, a text without the
// trailing blanks the web dropped, a float read through its six-digit text) would read as
// a change of the source at the next run, which would send the source's row over the
// web's next edit.
class StoredSourceRow {
  public:
    explicit StoredSourceRow(const RowStatementContext& context);

    // The values of the source row with the key of `values` (a web row's, in the order of
    // the context's columns), of the first when the source holds the key more than once;
    // nullopt when the row cannot be read or is not there, or a value has no stored form.
    std::optional<QVariantList> read(const QSqlDatabase& source, const QVariantList& values) const;

    // The same for many rows, read a hundred to a statement; a row whose key the source
    // gives back in another form (letter case, trailing blanks, as its own comparison
    // allows) is read alone. `failed`, when given, is set when a statement failed.
    QList<std::optional<QVariantList>> readAll(const QSqlDatabase& source,
                                               const QList<QVariantList>& rows,
                                               bool* failed = nullptr) const;

  private:
    std::optional<QVariantList> storedRow(const platform::ado::Recordset& rows) const;
    // The key columns' values of a web row in their stored form, to find its source row
    // among the rows of a statement.
    std::optional<QVariantList> storedKey(const QVariantList& values) const;
    QVariantList keyOf(const QVariantList& stored) const;
    static QString keyText(const QVariantList& key);

    RowStatementContext context_;
    StoredForm form_;
};
