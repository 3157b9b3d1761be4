#pragma once

#include <QString>

#include "corvane/engine/sync_table.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"

// A source value that does not fit its column (a text in a whole-number column, "1.234,5"
// where a number is read with its decimal point) stops the sync: the line names it as a person
// finds it in the source, by the sync, the row's key, the column and the value as the source
// holds it, and says what the column takes.

// "Sync S, k = v, colonna C: il valore “V” della fonte non è un numero intero: …". `key` is
// the row's key as the log names a row ("k = v, k2 = w"); `place`, when given, where the row
// stands ("file F, riga N"); `type` the field type the column is read as, `datePattern` the
// pattern its dates are read in ("" where any date is taken).
QString unreadSourceValueText(const QString& sync, const QString& key, const QString& column,
                              const QString& value, platform::jet::TextFieldType type,
                              const QString& datePattern = {}, const QString& place = {});

// The same line for the record of a text-file source that the reader refused, its key read from
// the record's own fields and its place the file `fileName` and the record's line.
QString refusedRecordText(const SyncSettings& sync, const platform::jet::TextTableSchema& schema,
                          const platform::jet::TextTableReader::RefusedValue& refused,
                          const QString& fileName);
