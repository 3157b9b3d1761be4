#pragma once

#include <QString>

// The program writes and reads numbers and dates as text in the Italian conventions: comma
// as decimal separator, dot as digit grouping symbol, day/month/year short dates. The
// process locale must follow them.

struct RegionalValues {
    QString decimalSeparator;
    int currencyDecimals = 0;
    QString currencyDecimalSeparator;
    QString groupingSymbol;
    QString currencyGroupingSymbol;
    QString shortDateFormat;  // in day/month/year letters: "dd/MM/yyyy"
};

// The values of the process locale (LC_ALL, LC_NUMERIC, LC_MONETARY, LC_TIME).
RegionalValues ReadRegionalValues();

// The text key of the first test the values fail ("strmsg7" to "strmsg11"), or "" when
// they all pass.
QString FirstFailingRegionalTest(const RegionalValues& values);

// The message of a failing test in the current language.
QString RegionalSettingsMessage(const QString& key);

// True when the process locale fits. Otherwise false after the message: a box in an
// interactive run, the standard error and the log in an unattended one.
bool CheckRegionalSettings();
