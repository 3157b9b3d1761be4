/*
 * Hands out task numbers from a high-water mark kept in PRG_Parametri, checked against the
 * Scheduler table at each call. setUpNumbering seeds that mark once, together with the boundary
 * that lastNumberNamedWithoutFolder reads back. No transaction is opened here, and failures come
 * back as false or nullopt.
 */
#include "corvane/shared/schedule_numbers.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <limits>

namespace schedule_numbers {
namespace {

const QString kLastGiven = QStringLiteral("SchedLastId");
const QString kNamedWithoutFolder = QStringLiteral("SchedOldNames");

// The number PRG_Parametri keeps under `name` into `value` (nullopt when there is no row, 0
// when its text is no number). False when the table cannot be read.
bool readParameter(const QSqlDatabase& db, const QString& name, std::optional<qint64>& value) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(
            QStringLiteral("SELECT [Valore] FROM [PRG_Parametri] WHERE [ID_Proprietà] = ?"))) {
        return false;
    }
    query.addBindValue(name);
    if (!query.exec()) {
        return false;
    }
    // Cleared only after the query ran, so a failed read leaves the caller's value untouched.
    value.reset();
    if (query.next()) {
        bool ok = false;
        const qint64 number = query.value(0).toString().trimmed().toLongLong(&ok);
        value = ok ? number : 0;
    }
    return true;
}

// Both statements take the value first and the name second, so the same two binds serve either.
// `exists` must come from a prior read: an UPDATE that matches no row still succeeds.
bool writeParameter(const QSqlDatabase& db, const QString& name, qint64 value, bool exists) {
    QSqlQuery query(db);
    if (!query.prepare(
            exists
                ? QStringLiteral("UPDATE [PRG_Parametri] SET [Valore] = ? WHERE [ID_Proprietà] = ?")
                : QStringLiteral(
                      "INSERT INTO [PRG_Parametri] ([Valore], [ID_Proprietà]) VALUES (?, ?)"))) {
        return false;
    }
    query.addBindValue(QString::number(value));
    query.addBindValue(name);
    return query.exec();
}

std::optional<qint64> largestInTable(const QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT max([Id]) FROM [Scheduler]"))) {
        return std::nullopt;
    }
    // max() over an empty table gives one row holding NULL, which counts as 0; nullopt is kept for
    // a failed query.
    return query.next() && !query.value(0).isNull() ? query.value(0).toLongLong() : 0;
}

}  // namespace

std::optional<qint32> giveNumber(const QSqlDatabase& db) {
    std::optional<qint64> lastGiven;
    const auto largest = largestInTable(db);
    if (!largest || !readParameter(db, kLastGiven, lastGiven)) {
        return std::nullopt;
    }
    // With 12 kept and 9 the largest row this gives 13; with 15 the largest, 16; with neither, 1.
    const qint64 number = std::max(lastGiven.value_or(0), *largest) + 1;
    // The range is tested before the write, so a number too large for qint32 leaves the kept one
    // unchanged.
    if (number > std::numeric_limits<qint32>::max() ||
        !writeParameter(db, kLastGiven, number, lastGiven.has_value())) {
        return std::nullopt;
    }
    return static_cast<qint32>(number);
}

std::optional<qint32> lastNumberNamedWithoutFolder(const QSqlDatabase& db) {
    std::optional<qint64> last;
    // A database set up with an empty table holds 0 here, which means no such task.
    if (!readParameter(db, kNamedWithoutFolder, last) || !last || *last <= 0) {
        return std::nullopt;
    }
    return static_cast<qint32>(std::min<qint64>(*last, std::numeric_limits<qint32>::max()));
}

bool setUpNumbering(const QSqlDatabase& db) {
    std::optional<qint64> lastGiven;
    if (!readParameter(db, kLastGiven, lastGiven)) {
        return false;
    }
    // Seeding again would move the boundary over tasks numbered since.
    if (lastGiven) {
        return true;
    }
    const auto largest = largestInTable(db);
    std::optional<qint64> unused;
    // kLastGiven goes last because its row marks the setup as done: if an earlier step fails, the
    // next call tries again.
    return largest && readParameter(db, kNamedWithoutFolder, unused) &&
           writeParameter(db, kNamedWithoutFolder, *largest, unused.has_value()) &&
           writeParameter(db, kLastGiven, *largest, false);
}

}  // namespace schedule_numbers
