#pragma once

#include <QList>
#include <QVariant>

#include <optional>

#include "corvane/engine/sync_table.h"
#include "platform/jet/schema_ini.h"

// The value a source value becomes in the local copy: what the exploration's export and
// load (or the direct copy, which gives the same) make of it. A value put into the local
// copy in any other form (a date without its time, a Boolean -1, a time of day) would read
// as a change of the source at the next exploration.
class StoredForm {
  public:
    // `columns` in the order the values come; `isKey` beside them.
    StoredForm(const QList<SyncColumn>& columns, const QList<bool>& isKey);

    // The local copy's value of `sourceValue` in column `column`; nullopt when the export
    // cannot carry it (it then stops the exploration itself).
    std::optional<QVariant> of(qsizetype column, const QVariant& sourceValue) const;
    // The same for a value as a recordset field of ADO type `fieldType` gives it, which the
    // exploration reads the source with (a time of day read as text goes to the second).
    std::optional<QVariant> ofField(qsizetype column, int fieldType,
                                    const QVariant& fieldValue) const;

  private:
    QList<SyncColumn> columns_;
    QList<bool> isKey_;
    std::optional<platform::jet::TextTableSchema> schema_;
};
