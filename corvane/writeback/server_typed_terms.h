#pragma once

#include <QString>

#include "platform/ado/ado_types.h"

// One term of the select lists and assignments that move web rows into a server source:
// the column's name, with a cast for long texts so that they survive the copy, and an alias
// naming the source column. The type and size are those of the source table's column.

struct SourceFieldType {
    platform::ado::DataType type = platform::ado::adEmpty;
    int definedSize = 0;
};

// The term under the source name `sourceName` (texts of codes 8, 129, 130, 200 and 202
// only). A long text (size over 255, or 0) is cast to Text, or with `toNormalSize` to its
// own type and size; `qualifier`, when not empty, goes before the name; unless
// `withoutAs`, a text term ends with " as [source name]".
QString ReturnTransf(const SourceFieldType& field, const QString& sourceName, bool toNormalSize,
                     bool withoutAs, const QString& qualifier);

// The same under the web name `webName` (the column of a table that bears the web names),
// with the long texts (201, 203) among the texts; the alias still names the source column.
QString ReturnTransf2(const SourceFieldType& field, const QString& webName,
                      const QString& sourceName, bool toNormalSize, bool withoutAs,
                      const QString& qualifier);
