#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "corvane/shared/errors.h"

namespace platform::ado {
class Connection;
}

// The few ways the configuration model talks to its databases: statements whose affected
// rows count, statements whose failure does not matter, single values, the text of a
// database failure and one transaction on Locale.mdb.
namespace corvane::model {

// The number a failing database statement reports.
inline constexpr long kDatabaseErrorNumber = -2147467259;

// gcnnLocale, open; raises when the configuration database is not open.
platform::ado::Connection& Locale();

// The text in single quotes doubled (the inside of an SQL literal).
QString Doubled(const QString& text);

// "source - description (number)", the description the model gives a failure that another
// part reported.
QString ErrorText(const CorvaneError& error);
QString ErrorText(const std::exception& error);

// Inside a handler of `error`: rethrows it as it is when `source` raised it, else raises it
// again as an error of `source` carrying its description.
[[noreturn]] void RethrowAs(const QString& source, const CorvaneError& error);

// The failure of the last statement of `connection` as an error.
CorvaneError DatabaseError(const platform::ado::Connection& connection);

// Runs `sql` and returns the rows it changed; raises DatabaseError when it fails.
qint64 ExecuteCounted(platform::ado::Connection& connection, const QString& sql);
// Runs `sql`; a failure is ignored. True when it ran.
bool ExecuteIgnoringErrors(platform::ado::Connection* connection, const QString& sql);
// A data-definition statement in the Jet dialect on the configuration database; raises
// DatabaseError-like errors when it fails.
void ExecuteLocaleDdl(const QString& jetStatement);

// The first column of the first row of `sql`; nullopt without a row. Raises when the
// query cannot run.
std::optional<QVariant> FirstValue(platform::ado::Connection& connection, const QString& sql);

// The first column of every row of `sql`, as text, in order. Raises DatabaseError when the
// query cannot run.
QStringList FirstColumn(platform::ado::Connection& connection, const QString& sql);

// True when a statement's failure text says a unique key refused it (a name already taken).
bool IsKeyViolation(const QString& failure);

// Tells the operator `text`: written to the log when running silent, else shown in a
// message box of `style` under the program's title.
void ShowOrLog(const QString& text, int style);

// A message of the model in the current language.
QString Message(const QString& form, const QString& key, const QString& italianDefault);

// One transaction on the configuration database: rolled back unless committed.
class LocaleTransaction {
  public:
    LocaleTransaction();
    ~LocaleTransaction();
    LocaleTransaction(const LocaleTransaction&) = delete;
    LocaleTransaction& operator=(const LocaleTransaction&) = delete;
    void commit();

  private:
    bool open_ = false;
};

}  // namespace corvane::model
