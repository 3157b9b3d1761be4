#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

namespace platform::ado {

// One statement of a single row's "?" placeholders run for many rows at once, each
// column's values bound as one array: the driver sends the rows together, and the values are
// described and converted only once per column instead of once per value. Each value is
// turned into what the driver reads exactly as BoundCommand turns it (a text with its exact
// length, a number as its decimal text, a date as a time stamp), so a row arrives the same
// either way. Only drivers known to carry arrays whole are used; any other driver, and any
// column whose values in the rows would need different descriptions, is left to the caller.
class ArrayCommand {
  public:
    explicit ArrayCommand(const QSqlDatabase& database);
    ~ArrayCommand();
    ArrayCommand(const ArrayCommand&) = delete;
    ArrayCommand& operator=(const ArrayCommand&) = delete;

    // True when the connection's driver takes its statements' values as arrays.
    bool Available() const { return available_; }

    enum class Outcome {
        Done,     // every row went, each counted as written
        Refused,  // the database refused the statement, or some of its rows (LastError);
                  // some rows may be written
        Unsuited  // nothing was sent: the rows must go another way
    };
    // Runs `sql`, a statement that writes one row (an insert), once for each of `rows` (every
    // row as many values as `sql` has "?"). The statement stays prepared for the next rows
    // of the same `sql`.
    Outcome Execute(const QString& sql, const std::vector<QVariantList>& rows);

    const QString& LastError() const { return lastError_; }

  private:
    struct Odbc;
    bool prepare(const QString& sql);
    bool everyRowWritten(std::size_t rows) const;

    QSqlDatabase database_;
    bool available_ = false;
    bool wide_ = false;
    std::unique_ptr<Odbc> odbc_;
    QString lastError_;
};

}  // namespace platform::ado
