#pragma once

#include <QString>

// The texts of the set-based write-back: the translated ones of form key "clsback", and
// the lines its steps log for an error.

// The translated text of `key` ("strmsg1" ...) under "clsback", "vars", with its Italian
// default.
QString clsbackText(const char* key, const QString& italian);

// The check report's heading (strmsg1).
QString CheckReportHeading();

// Appends one numbered item to a check report, putting the heading in front of the first.
void AddReportItem(QString& report, int number, const QString& item);

// An error as the steps report it: source + " - " + label + description + " (" + number
// + ")".
QString ErrorLine(const QString& source, const QString& label, const QString& description,
                  long number);
