#pragma once

#include <functional>

#include "corvane/writeback/server_apply.h"
#include "corvane/writeback/writeback_run.h"

// The set-based write-back of a sync whose source is an SQL Server database, in the run's
// shared flow: the web rows are copied into a work table of the source database, checked
// against the source table's rules, and applied by one statement per kind of change, in one
// transaction of the source (row by row where the source refuses a statement, so that a
// refused row costs only itself). Only once the source has committed are the local copy
// and the web settled, and only for the rows that reached the source; rows the checks
// rejected are reported with their key and stay offered on the web.
class SqlServerWriteBack final : public RowWriteBack {
  public:
    using Services = std::function<ServerApplyServices(Specifica&)>;
    SqlServerWriteBack(Specifica& sync, Services services);

  protected:
    void applyRows(const QList<WebRow>& rows) override;

  private:
    // The rows of `rows` whose key is the key of a work-table row that reached the source.
    QList<WebRow> rowsReached(const QList<WebRow>& rows, const QList<ServerRow>& reached) const;

    Services services_;
};
