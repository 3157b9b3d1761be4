#pragma once

#include <QString>
#include <QVariant>

// How values are spelled in the engine's text files, whatever the locale: numbers with
// "." and no grouping, Booleans as -1 and 0.

// A number's text: integers in decimal, other numbers in their shortest exact form; a
// number held as text has its decimal comma made a point.
QString numberText(const QVariant& value);

// True for a Boolean value that is set (any non-zero number, "true", "-1").
bool booleanValue(const QVariant& value);
