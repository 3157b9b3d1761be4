/*
 * Moves values from a source row to a destination row by column ordinal or name, and creates
 * transformations by class name. A column reference becomes a place in the transformation's own
 * list, and the position vectors turn that place into an index into the row's values. A reference
 * that finds no column leaves a message in the row instead of stopping the work, so the copy ends
 * by asking ok(). Its Prepare has to succeed before Transform runs, because the copy relies on
 * lists of equal length.
 */
#include "platform/dts/transformation.h"

#include <QHash>

namespace platform::dts {

// The reference points into the vector, so adding another column may invalidate it; finish setting
// this column's fields first.
PumpColumn& PumpColumns::AddColumn(const QString& name, int ordinal) {
    columns_.push_back(PumpColumn{name, ordinal});
    return columns_.back();
}

PumpColumn* PumpColumns::Item(int ordinal) {
    for (PumpColumn& column : columns_) {
        if (column.Ordinal == ordinal) {
            return &column;
        }
    }
    return nullptr;
}

PumpColumn* PumpColumns::Item(const QString& name) {
    for (PumpColumn& column : columns_) {
        if (column.Name.compare(name, Qt::CaseInsensitive) == 0) {
            return &column;
        }
    }
    return nullptr;
}

PumpRow::PumpRow(const std::vector<QVariant>& source, std::vector<QVariant>& destination,
                 const std::vector<int>& sourcePositions,
                 const std::vector<int>& destinationPositions, const PumpColumns& sourceColumns,
                 const PumpColumns& destinationColumns, const GlobalVariables& globals)
    : source_(source),
      destination_(destination),
      sourcePositions_(sourcePositions),
      destinationPositions_(destinationPositions),
      sourceColumns_(sourceColumns),
      destinationColumns_(destinationColumns),
      globals_(globals) {}

namespace {

// Places count from 0: in a list with ordinals 1, 2, 3, ordinal 3 gives place 2. The -1 of a miss
// must not reach SourceAt or SetDestinationAt, which index without a check.
int PlaceOf(const PumpColumns& columns, int ordinal) {
    const std::vector<PumpColumn>& all = columns.all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].Ordinal == ordinal) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A name stands for its column's ordinal: the place is the first column of that ordinal.
int PlaceOf(const PumpColumns& columns, const QString& name) {
    for (const PumpColumn& column : columns.all()) {
        if (column.Name.compare(name, Qt::CaseInsensitive) == 0) {
            return PlaceOf(columns, column.Ordinal);
        }
    }
    return -1;
}

}  // namespace

int PumpRow::SourcePlace(int ordinal) const {
    return PlaceOf(sourceColumns_, ordinal);
}

int PumpRow::SourcePlace(const QString& name) const {
    return PlaceOf(sourceColumns_, name);
}

int PumpRow::DestinationPlace(int ordinal) const {
    return PlaceOf(destinationColumns_, ordinal);
}

int PumpRow::DestinationPlace(const QString& name) const {
    return PlaceOf(destinationColumns_, name);
}

QVariant PumpRow::Source(int ordinal) const {
    const int place = SourcePlace(ordinal);
    if (place < 0) {
        // The method is const for its callers, yet a miss must make ok() false; a later miss
        // overwrites the message, and nothing here clears it.
        const_cast<PumpRow*>(this)->error_ =
            QStringLiteral("No source column of ordinal %1.").arg(ordinal);
        return {};
    }
    return SourceAt(place);
}

QVariant PumpRow::Source(const QString& name) const {
    const int place = SourcePlace(name);
    if (place < 0) {
        const_cast<PumpRow*>(this)->error_ = QStringLiteral("No source column named ") + name + '.';
        return {};
    }
    return SourceAt(place);
}

void PumpRow::SetDestination(int ordinal, const QVariant& value) {
    const int place = DestinationPlace(ordinal);
    if (place < 0) {
        error_ = QStringLiteral("No destination column of ordinal %1.").arg(ordinal);
        return;
    }
    SetDestinationAt(place, value);
}

void PumpRow::SetDestination(const QString& name, const QVariant& value) {
    const int place = DestinationPlace(name);
    if (place < 0) {
        error_ = QStringLiteral("No destination column named ") + name + '.';
        return;
    }
    SetDestinationAt(place, value);
}

bool Transformation::Prepare(QString*) {
    return true;
}

bool CopyTransformation::Prepare(QString* error) {
    // Transform indexes the destination list by source position: with 3 source and 2 destination
    // columns it would read to[2], past the end.
    if (SourceColumns.Count() != DestinationColumns.Count()) {
        *error = QStringLiteral(
                     "The copy transformation %1 has %2 source columns and %3 destination "
                     "columns; it copies one to one.")
                     .arg(Name)
                     .arg(SourceColumns.Count())
                     .arg(DestinationColumns.Count());
        return false;
    }
    return true;
}

TransformStatus CopyTransformation::Transform(PumpRow& row, QString* error) {
    const std::vector<PumpColumn>& from = SourceColumns.all();
    const std::vector<PumpColumn>& to = DestinationColumns.all();
    for (std::size_t i = 0; i < from.size(); ++i) {
        // A missing source column yields an invalid QVariant, which is still stored; the loop goes
        // on, so on Error the row may be partly filled and the message is that of the last miss.
        row.SetDestination(to[i].Ordinal, row.Source(from[i].Ordinal));
    }
    if (!row.ok()) {
        *error = row.error();
        return TransformStatus::Error;
    }
    return TransformStatus::Ok;
}

namespace {

// Built on the first call, so a registration made during static initialization already finds the
// map, with the copy transformation in it.
QHash<QString, TransformationFactory>& registry() {
    static QHash<QString, TransformationFactory> factories = {
        {QString::fromLatin1(CopyTransformation::kClassName),
         [] { return std::make_unique<CopyTransformation>(); }},
    };
    return factories;
}

}  // namespace

void RegisterTransformation(const QString& className, TransformationFactory factory) {
    registry().insert(className.toLower(), std::move(factory));
}

std::unique_ptr<Transformation> CreateTransformation(const QString& className) {
    const auto& factories = registry();
    for (auto it = factories.begin(); it != factories.end(); ++it) {
        // The copy's key keeps its capitals while registered keys are lowercase, so the scan
        // ignores case where a plain hash lookup would need the exact key.
        if (it.key().compare(className, Qt::CaseInsensitive) == 0) {
            return it.value()();
        }
    }
    return nullptr;
}

}  // namespace platform::dts
