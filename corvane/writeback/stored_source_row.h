#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QVariant>

#include <optional>

#include "corvane/engine/stored_form.h"
#include "corvane/writeback/row_statements.h"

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

  private:
    RowStatementContext context_;
    StoredForm form_;
};
