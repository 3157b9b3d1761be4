#pragma once

#include <QString>

// The program writes and reads numbers and dates as text in the Italian conventions: comma
// as decimal separator, dot as digit grouping symbol, day/month/year short dates. It keeps a
// locale of its own that follows them (it_IT.UTF-8 unless the setting Startup/Locale names
// another), whatever the session that starts it.

struct RegionalValues {
    QString decimalSeparator;
    int currencyDecimals = 0;
    QString currencyDecimalSeparator;
    QString groupingSymbol;
    QString currencyGroupingSymbol;
    QString shortDateFormat;  // in day/month/year letters: "dd/MM/yyyy"
};

#include <QByteArray>
#include <optional>

// The program's locale: the setting Startup/Locale, it_IT.UTF-8 when it is blank.
QByteArray ProgramLocaleName();

// The values of an installed locale; nothing when it is not installed.
std::optional<RegionalValues> ReadRegionalValues(const QByteArray& locale);

// The text key of the first test the values fail ("strmsg7" to "strmsg11"), or "" when
// they all pass.
QString FirstFailingRegionalTest(const RegionalValues& values);

// The message of a failing test in the current language.
QString RegionalSettingsMessage(const QString& key);

// The message for a program locale that is not installed: which one, and how to install it.
QString MissingLocaleMessage(const QByteArray& locale);

// The text of the check for `locale`: "" when it is installed and fits, else the message.
QString RegionalCheckFailure(const QByteArray& locale);

// True when the program's locale is installed and fits. Otherwise false after the message:
// a box in an interactive run and the log in both (an unattended run's start-up reports its
// failure on the standard error).
bool CheckRegionalSettings();
