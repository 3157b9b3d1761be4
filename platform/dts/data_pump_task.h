#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/dts/task.h"
#include "platform/dts/transformation.h"

namespace platform::dts {

// Copies the rows of a statement on the source connection into a table on the destination
// connection, through its transformations: each sets destination columns from source
// columns. A transformation without columns takes every column of the statement and every
// column of the table, by position. The destination is written in one transaction (or one
// per InsertCommitSize rows when that is set and the package does not ask for one): a step
// that fails leaves the uncommitted rows out, so a failed copy with the package's
// transaction writes nothing at all. A row that the destination refuses fails the step
// once more than MaximumErrorCount rows were refused; refused rows within that count are
// left out.
class DataPumpTask : public CustomTask {
  public:
    static constexpr const char* kClassName = "DTSDataPumpTask";

    int SourceConnectionID = 0;
    QString SourceSQLStatement;
    int DestinationConnectionID = 0;
    QString DestinationObjectName;  // the table, brackets allowed
    long ProgressRowCount = 1000;
    long MaximumErrorCount = 0;
    long FetchBufferSize = 1;
    bool UseFastLoad = true;
    long InsertCommitSize = 0;
    QString ExceptionFileColumnDelimiter;
    QString ExceptionFileRowDelimiter;
    bool AllowIdentityInserts = false;
    long FirstRow = 0;  // 0: from the first row of the statement
    long LastRow = 0;   // 0: to its last
    long FastLoadOptions = 0;
    // Destination columns (letter case ignored) that keep a number as its digits in text: a
    // double goes into them as the shortest digits that give the same double back, where the
    // destination's own text of a double may have fewer (a database file writes 15).
    QStringList DoubleDigitsColumns;

    // A transformation of the named class, not yet added; nullptr for an unknown class.
    std::unique_ptr<Transformation> NewTransformation(const QString& className) const;
    void AddTransformation(std::unique_ptr<Transformation> transformation);
    const std::vector<std::unique_ptr<Transformation>>& Transformations() const {
        return transformations_;
    }

    // Rows written by the last execution.
    long RowsCopied() const { return rowsCopied_; }

    bool Execute(Package& package, const QString& stepName, ExecutionErrorInfo& error) override;

  private:
    std::vector<std::unique_ptr<Transformation>> transformations_;
    long rowsCopied_ = 0;
};

}  // namespace platform::dts
