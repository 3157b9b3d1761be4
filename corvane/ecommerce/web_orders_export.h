#pragma once

#include <QString>
#include <QVariant>

// The new web orders that an orders run fetched into its shadow tables, written out as one
// tab-separated text file for the ERP: "WebOrd_" + date + "__" + time + ".txt" in `folder`.
// Each head line carries the order's 16 head values; after it come its row lines, each the
// order number and then the row's 19 values. Every value is followed by a tab; a Null is an
// empty value; lines end with CR LF; the text is Windows-1252.
//
// A tab or line break inside a value (a shopper's note) becomes a blank: the ERP reads the
// file by position, and a value must never start a line or field of its own.
//
// No new order: no file, true. Otherwise true when the file was written. False when the
// orders or their rows cannot be read or the file cannot be written; `errorText` then says
// why (shown and logged too), and a file begun stays with the lines written so far.
bool WriteTxtWithOrders(const QString& folder, QString& errorText);

// One value as the file carries it: numbers in plain decimals (never an exponent, up to 15
// significant digits, whole numbers with all theirs) with the regional decimal separator and
// no grouping, dates read as they stand (no time zone) and written in the regional short date (and
// time, unless it is midnight), Null "".
QString OrderFileValue(const QVariant& value, int adoType);

// The file's name for the moment `now` under the program's regional settings.
QString WebOrdersFileName(const QDateTime& now);
