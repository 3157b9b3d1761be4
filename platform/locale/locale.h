#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The locale the program keeps for itself. Its numbers and dates follow one set of
// conventions whatever the session that starts it (an English desktop, ssh, cron's "C"), so
// a job runs the same from anywhere.
namespace platform::locale {

// The program's locale unless its settings name another.
inline constexpr char kDefaultName[] = "it_IT.UTF-8";

// The number and date conventions of a locale, as the C library holds them.
struct Conventions {
    QString decimalPoint;
    QString thousandsSeparator;
    QString monetaryDecimalPoint;
    QString monetaryThousandsSeparator;
    int currencyDecimals = 0;  // 0 where the locale names none
    QString shortDateFormat;   // strftime form: "%d/%m/%Y"
};

// The conventions of the installed locale `name`; nothing when it is not installed.
std::optional<Conventions> conventionsOf(const QByteArray& name);

// Makes `name` the locale of the whole process: of the C library (which the database
// drivers loaded into the process read), of Qt's default QLocale, and of the environment,
// so that the application object, made afterwards, and the programs the process starts
// find it too. Call it before the application object exists. When `name` is not installed
// the process takes C.UTF-8 instead (text stays UTF-8) and the result is false.
bool useProcessLocale(const QByteArray& name);

}  // namespace platform::locale
