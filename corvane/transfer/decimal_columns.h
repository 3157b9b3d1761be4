#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

#include "corvane/transfer/decimal_scale_values.h"

// A decimal column a send writes, by its place in a row, with the digits it keeps.
struct DecimalColumn {
    int at = 0;
    DecimalDigits digits;
};

// Leaves in `decimals` only the columns of `columns` (the names of the places) whose table,
// `quotedTable` of the PostgreSQL database `target`, declares their digits. PostgreSQL's
// driver describes a numeric declared without them as numeric(28,6), though it keeps any
// number: held to those digits, its values would be refused for nothing. Where the catalogue
// cannot be read none is held. Any other database: `decimals` stays as it is.
void KeepDecimalsDeclaredWithDigits(const QSqlDatabase& target, const QString& quotedTable,
                                    const QStringList& columns,
                                    std::vector<DecimalColumn>& decimals);
