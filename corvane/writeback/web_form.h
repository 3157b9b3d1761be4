#pragma once

#include <QList>
#include <QVariant>

#include <optional>

#include "corvane/writeback/row_statements.h"

// What a source value becomes on its way to the web. The exchange with the site is in
// Windows-1252, so a character outside it arrives as "?"; the web's CHAR columns drop
// trailing blanks; dates keep whole seconds. A web row therefore carries, in the columns
// the web did not change, only that lossy form of the source's value; written back, it
// would damage the source.

// The web's form of a text or date value of `column`; other values are returned as they
// are.
QVariant webFormOf(const QVariant& sourceValue, const WriteBackColumn& column);

// A web value as the source is given it: a Boolean as true or false (the exchange and the
// local copy keep it as -1 or 0), which the source's driver writes in the source's own form
// (1, True); other values as they are.
QVariant sourceFormOf(const QVariant& webValue, const WriteBackColumn& column);

// For each column of a changed web row: true when the web's value is just what the source's
// current value became on the web (a text outside the web's code page or with the
// trailing blanks a CHAR column drops, a date without its time or with a fraction of a
// second, a time of day, a number beyond the web column's digits, Null for a date the web
// cannot hold, a Boolean of the same truth), or the very value the source holds: the source
// keeps its own. Key columns are never left out: they find the row.
QList<bool> columnsTheWebLeftAlone(const QList<WriteBackColumn>& columns,
                                   const QVariantList& webValues, const QVariantList& sourceValues);

// The same against the source's values as the local copy stores them (as the exploration
// read them, which the web was sent): true where the web holds that value in one of its
// forms, Null for Null too.
QList<bool> columnsTheWebHoldsAsStored(const QList<WriteBackColumn>& columns,
                                       const QVariantList& webValues, const QVariantList& stored);

// For each column of a row that reached the source: true when the source's value as the
// local copy stores it (`stored`, read once the row was written) is none of the web's forms
// of the web's value (a decimal rounded to its scale, a column a trigger fills, a date and
// time written into a day), so that the web has to be given it. A column the row's statement
// left as it was (`leftAlone`) and whose stored value the write left as it was (`before`)
// is the value the web was sent, whatever its form. Key columns are never told.
QList<bool> columnsTheSourceChanged(const QList<WriteBackColumn>& columns,
                                    const QVariantList& webValues, const QVariantList& stored,
                                    const std::optional<QVariantList>& before,
                                    const QList<bool>& leftAlone);

// The form a source's date column keeps its values in, by the word its type is declared
// with: "date" a day, "time" a time of day, any other a date and time.
enum class SourceDateForm { DateTime, DateOnly, TimeOnly };
SourceDateForm sourceDateFormOf(const QString& declaredWord);

// A web date-time written into a source column of that form, as text in the form the column
// keeps: a day alone when the web's value has no time of day, a time of day alone when it
// lies on the day the web gives times (30 December 1899). Any other value is returned as
// it is, so that nothing the web holds is lost.
QVariant inSourceDateForm(const QVariant& webValue, SourceDateForm form);
