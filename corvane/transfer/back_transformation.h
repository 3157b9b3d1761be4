#pragma once

#include <QStringList>
#include <QVariantList>
#include <vector>

#include "corvane/transfer/script_transformation.h"
#include "platform/dts/global_variables.h"

class clsGeneralData;

// The way back to the source of a two-way profile whose fields have transformations of that
// way (tra_ForDest 0): each changed row of the destination's work table goes through the
// profile's script of that way (AllScripts), which reads the destination's columns as
// DTSSource and writes the source's as DTSDestination.
class BackTransformation {
  public:
    // Parses the script over rows of `workColumns` (the destination's work table). False
    // with `error` when it does not parse.
    bool Prepare(clsGeneralData& profile, const QStringList& workColumns, QString* error);

    // The source columns the script writes, each once, in the order it first names them.
    const QStringList& SourceColumns() const { return sourceColumns_; }

    // For each of SourceColumns(), the destination's name of the field that maps it, or its
    // own name when no field does: the names by which the key columns are known.
    QStringList DestinationNames(const clsGeneralData& profile) const;

    // The values of SourceColumns() for one row of the work table (in `workColumns` order).
    // False with `error` (naming the row) when the script fails on it.
    bool Apply(const QVariantList& workRow, QVariantList& sourceRow, QString* error);

  private:
    ScriptTransformation script_;
    QStringList sourceColumns_;
    std::vector<int> sourcePositions_;
    std::vector<int> destinationPositions_;
    platform::dts::GlobalVariables globals_;
};

// The columns a script writes: every DTSDestination("name") it holds, each once (letter
// case ignored), in order.
QStringList WrittenColumns(const QString& script);
