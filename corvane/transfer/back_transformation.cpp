/*
 * Turns a changed row of the destination's work table into values for the source by running the
 * profile's script on it. Prepare collects the script's columns, positions and variables and must
 * succeed before Apply is called; Apply then handles one row per call on that shared state.
 * Prepare appends to its lists, so an object is prepared once.
 */
#include "corvane/transfer/back_transformation.h"

#include "corvane/transfer/copy_package.h"
#include "corvane/transfer/transfer_profile.h"
#include "platform/dts/package.h"

// The scan works on the plain text, so a name inside a script comment counts too. For
// DTSDestination("Code") at position 0 the name starts at 16 and ends before 20.
QStringList WrittenColumns(const QString& script) {
    static const QString opening = QStringLiteral("DTSDestination(\"");
    QStringList columns;
    for (qsizetype at = script.indexOf(opening, 0, Qt::CaseInsensitive); at >= 0;
         at = script.indexOf(opening, at + 1, Qt::CaseInsensitive)) {
        const qsizetype start = at + opening.size();
        const qsizetype end = script.indexOf(QStringLiteral("\")"), start);
        if (end < 0) {
            continue;
        }
        const QString name = script.mid(start, end - start).trimmed();
        if (!name.isEmpty() && !columns.contains(name, Qt::CaseInsensitive)) {
            columns << name;
        }
    }
    return columns;
}

bool BackTransformation::Prepare(clsGeneralData& profile, const QStringList& workColumns,
                                 QString* error) {
    script_.Name = QStringLiteral("Script_Back");
    profile.AllScripts(false, script_.Text);
    sourceColumns_ = WrittenColumns(script_.Text);
    for (int i = 0; i < workColumns.size(); ++i) {
        // Column ordinals count from 1, the row positions beside them from 0: the first column has
        // ordinal 1 and position 0.
        script_.SourceColumns.AddColumn(workColumns[i], i + 1);
        sourcePositions_.push_back(i);
    }
    for (int i = 0; i < sourceColumns_.size(); ++i) {
        script_.DestinationColumns.AddColumn(sourceColumns_[i], i + 1);
        destinationPositions_.push_back(i);
    }
    script_.KeyColumns = profile.KeyFields();
    // The package variables, as the scripts of the copy packages read them.
    platform::dts::Package variables;
    AddPackageGlobalVariables(variables, profile);
    globals_ = variables.Variables();
    return script_.Prepare(error);
}

QStringList BackTransformation::DestinationNames(const clsGeneralData& profile) const {
    QStringList names;
    for (const QString& column : sourceColumns_) {
        QString name = column;
        for (const TransferField& field : profile.obFields) {
            if (field.strFieldSource.compare(column, Qt::CaseInsensitive) == 0) {
                name = field.strFieldDest;
                break;
            }
        }
        names << name;
    }
    return names;
}

bool BackTransformation::Apply(const QVariantList& workRow, QVariantList& sourceRow,
                               QString* error) {
    const std::vector<QVariant> source(workRow.begin(), workRow.end());
    // One empty value per written column, in SourceColumns() order, for the script to fill.
    std::vector<QVariant> written(static_cast<std::size_t>(sourceColumns_.size()));
    platform::dts::PumpRow row(source, written, sourcePositions_, destinationPositions_,
                               script_.SourceColumns, script_.DestinationColumns, globals_);
    // error must not be null, as it is read here to see whether the script gave a reason.
    // sourceRow is assigned only on success.
    if (script_.Transform(row, error) != platform::dts::TransformStatus::Ok) {
        if (error->isEmpty()) {
            *error = script_.Name + QStringLiteral(": the script left the row out.");
        }
        return false;
    }
    sourceRow = QVariantList(written.begin(), written.end());
    return true;
}
