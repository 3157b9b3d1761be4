#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "corvane/web/web_table_answers.h"

// What a web product's table holds now. The site owns that table: a column may have been
// widened or narrowed since its sync was mapped, and only the table itself says how many
// characters its texts take.

// The text columns (char, varchar and the text types) of a structure answer's fields with the
// characters each holds; a length that is none, or beyond any text a row can carry, is left
// out.
QList<QPair<QString, int>> TextColumnLengths(const QList<WebTableField>& fields);

// Asks the site of web database `database` (/sync/zkGetTableStruct.php) for the text columns of
// web table `table` and their lengths. nullopt and the reason when the site gives no usable
// description.
std::optional<QList<QPair<QString, int>>> Remote_GetTextColumnLengths(long database,
                                                                      const QString& table,
                                                                      QString* error);
