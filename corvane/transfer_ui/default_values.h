#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "corvane/transfer_ui/script_editor_host.h"

// The constant values a profile gives fields of its destination table (or, for a profile
// that carries data back, of its source table), kept in App_DefaultValues as SQL literals of
// the connection's dialect, which the transfer puts into its queries as they stand.

// Where a default value belongs: the profile, the connection and table of its side.
struct DefaultValueSide {
    qint32 profile = 0;
    qint32 connection = 0;
    QString table;
    bool destination = true;
};

// The literal of the text an operator typed for a field of `genType`, with the connection's
// delimiters: a number with a "." before its decimals and no grouping, a date as
// yyyy-mm-dd (with the time when one was typed) between the date delimiters, a text between
// the text delimiters with each delimiter inside it doubled; other types as typed. nullopt
// when the text is no number for a "Numeric" field or no date for a "Date" field, read in the
// program's regional settings.
std::optional<QString> DefaultValueLiteral(const QString& genType, const QString& typed,
                                           const QString& textDelimiter,
                                           const QString& dateDelimiter);

// The stored literal as the operator sees it again.
QString DisplayedDefaultValue(const QString& genType, const QString& stored,
                              const QString& textDelimiter);

// The stored value of `field` (display form, see above), empty when there is none.
QString OpenDefaultValue(const DefaultValueSide& side, const QString& field, const QString& genType,
                         const QString& textDelimiter);

// Stores `literal` as the value of `field`, in place of any value of that field, table and
// connection in the profile, in one transaction. False with `error` when it cannot.
bool SaveDefaultValue(const DefaultValueSide& side, const QString& field, const QString& literal,
                      QString& error);

// Removes the stored value of `field` of the side.
bool DeleteDefaultValue(const DefaultValueSide& side, const QString& field, QString& error);

// Whether a destination field already receives data through the profile: it is mapped to a
// source field, or has a transformation towards the destination.
bool DestinationFieldIsFed(const QList<ProfileRelationRow>& relations, const QString& field);

// Whether a source field already receives data: a relation reads it, or a stored
// transformation back to the source writes it.
bool SourceFieldIsFed(qint32 profile, const QList<ProfileRelationRow>& relations,
                      const QString& field);
