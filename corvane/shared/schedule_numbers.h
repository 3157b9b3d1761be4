#pragma once

#include <QSqlDatabase>
#include <optional>

// The numbers of the schedule's tasks. A task's number names its cron lines and systemd
// units, and the lines that take them out again: a number given twice would let the removal
// lines of a task that is gone take out those of the task that has its number now. So
// PRG_Parametri keeps the highest number ever given, and a new number is above it and above
// every row of the table (rows another program wrote included).
namespace schedule_numbers {

// Gives the next number and keeps it as the highest given; call inside the transaction that
// writes the row. nullopt when the table or the parameter cannot be read or written.
std::optional<qint32> giveNumber(const QSqlDatabase& db);

// Tasks numbered before the numbers were kept had units named without their application
// folder: the highest such number, or nullopt when none (or when the database never had its
// numbering set up, that is when no task of it came from before).
std::optional<qint32> lastNumberNamedWithoutFolder(const QSqlDatabase& db);

// Sets up the numbering of a database that has none yet: the highest number given so far is
// the largest in the table, and its tasks are those named without their folder. True when
// it is set up (or already was).
bool setUpNumbering(const QSqlDatabase& db);

}  // namespace schedule_numbers
