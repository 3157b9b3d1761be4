#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/dts/global_variables.h"

namespace platform::dts {

// One column of a transformation: on the source side a column of the pump's query, on the
// destination side a column of the destination table, both found by name when the task
// starts. Ordinals count from 1 within their list.
struct PumpColumn {
    QString Name;
    int Ordinal = 0;
    ado::DataType DataType = ado::adEmpty;
    int Size = 0;
    int Precision = 0;
    int NumericScale = 0;
    bool Nullable = true;
};

// An ordered list of columns with New/Add in two moves, as the packages are built.
class PumpColumns {
  public:
    // A column with its name and ordinal, not yet in the list.
    PumpColumn New(const QString& name, int ordinal) const { return PumpColumn{name, ordinal}; }
    void Add(const PumpColumn& column) { columns_.push_back(column); }
    // New and Add at once.
    PumpColumn& AddColumn(const QString& name, int ordinal);

    int Count() const { return static_cast<int>(columns_.size()); }
    bool empty() const { return columns_.empty(); }
    // By ordinal (1-based), or by name (letter case ignored); nullptr when none.
    PumpColumn* Item(int ordinal);
    PumpColumn* Item(const QString& name);
    const std::vector<PumpColumn>& all() const { return columns_; }

  private:
    std::vector<PumpColumn> columns_;
};

// What a transformation sees of the row being pumped: its own source columns and its own
// destination columns, by ordinal (from 1) or by name, and the package's variables.
class PumpRow {
  public:
    PumpRow(const std::vector<QVariant>& source, std::vector<QVariant>& destination,
            const std::vector<int>& sourcePositions, const std::vector<int>& destinationPositions,
            const PumpColumns& sourceColumns, const PumpColumns& destinationColumns,
            const GlobalVariables& globals);

    QVariant Source(int ordinal) const;
    QVariant Source(const QString& name) const;
    void SetDestination(int ordinal, const QVariant& value);
    void SetDestination(const QString& name, const QVariant& value);
    const GlobalVariables& Globals() const { return globals_; }

    // The place of a column in the transformation's own list (from 0), found once and then
    // used for every row with SourceAt/SetDestinationAt: no search by name for each value.
    // -1 when there is no such column (Source/SetDestination then say so).
    int SourcePlace(int ordinal) const;
    int SourcePlace(const QString& name) const;
    int DestinationPlace(int ordinal) const;
    int DestinationPlace(const QString& name) const;
    // The value at a place SourcePlace gave; the row's own, valid while the row is.
    const QVariant& SourceAt(int place) const {
        return source_[static_cast<std::size_t>(sourcePositions_[static_cast<std::size_t>(place)])];
    }
    void SetDestinationAt(int place, QVariant value) {
        destination_[static_cast<std::size_t>(
            destinationPositions_[static_cast<std::size_t>(place)])] = std::move(value);
    }
    const PumpColumns& SourceColumns() const { return sourceColumns_; }
    const PumpColumns& DestinationColumns() const { return destinationColumns_; }

    // False after a use of a column the transformation does not have; `error` says which.
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

  private:
    const std::vector<QVariant>& source_;
    std::vector<QVariant>& destination_;
    const std::vector<int>& sourcePositions_;
    const std::vector<int>& destinationPositions_;
    const PumpColumns& sourceColumns_;
    const PumpColumns& destinationColumns_;
    const GlobalVariables& globals_;
    QString error_;
};

enum class TransformStatus {
    Ok,       // write the row
    SkipRow,  // leave this row out, no error
    Error,    // the row fails (counts against the task's MaximumErrorCount)
};

// A transformation of a data-pump task: given each source row, it sets destination
// values. The engine has the copy transformation; other kinds are registered by the layer
// that runs them (RegisterTransformation): a script transformation, for instance, is a
// subclass that holds its script text and entry function, reads DTSSource("name") through
// PumpRow::Source, sets DTSDestination("name") through PumpRow::SetDestination, sees the
// package's variables through PumpRow::Globals and answers Ok, SkipRow or Error per row.
class Transformation {
  public:
    explicit Transformation(QString className) : className_(std::move(className)) {}
    virtual ~Transformation() = default;
    Transformation(const Transformation&) = delete;
    Transformation& operator=(const Transformation&) = delete;

    const QString& ClassName() const { return className_; }

    QString Name;
    long TransformFlags = 0;
    int ForceSourceBlobsBuffered = 0;
    bool ForceBlobsInMemory = false;
    long InMemoryBlobSize = 0;
    PumpColumns SourceColumns;
    PumpColumns DestinationColumns;

    // Once, before the first row, with the columns resolved. False with `error` fails the
    // task before any row is written.
    virtual bool Prepare(QString* error);
    // One row. `error` says why when it returns Error.
    virtual TransformStatus Transform(PumpRow& row, QString* error) = 0;

  private:
    QString className_;
};

// Copies each source column to the destination column of the same place in the lists.
class CopyTransformation : public Transformation {
  public:
    static constexpr const char* kClassName = "DTS.DataPumpTransformCopy";
    CopyTransformation() : Transformation(QString::fromLatin1(kClassName)) {}

    bool Prepare(QString* error) override;
    TransformStatus Transform(PumpRow& row, QString* error) override;
};

// The kinds of transformation a task can create by class name. The copy transformation is
// always there; a layer that brings another kind registers it once at start-up.
using TransformationFactory = std::function<std::unique_ptr<Transformation>()>;
void RegisterTransformation(const QString& className, TransformationFactory factory);
// A new transformation of that class; nullptr for a class nobody registered.
std::unique_ptr<Transformation> CreateTransformation(const QString& className);

}  // namespace platform::dts
