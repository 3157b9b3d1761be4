/*
 * Hands out and takes back numbered run slots kept as rows of PRG_CommandID. GiveMeANumber opens a
 * write transaction, has chooseSlot pick a number, inserts its row, lets the caller publish it and
 * commits; a SlotFailure thrown on the way rolls the table back and becomes the result -1.
 * FreeRunSlot goes the other way in a transaction of the same kind: delete, unpublish, commit.
 * Both need gcnnLocale to be open.
 */
#include "corvane/shell/run_slots.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <array>
#include <chrono>

#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_exclusion.h"
#include "platform/ado/connection.h"
#include "platform/clock/clock.h"

namespace {

constexpr int kSlots = kRunSlotCount;

struct SlotFailure {
    QString text;
};

void exec(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql)) {
        throw SlotFailure{query.lastError().text()};
    }
}

std::array<bool, kSlots + 1> takenSlots(QSqlDatabase& db) {
    std::array<bool, kSlots + 1> taken{};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    exec(query, QStringLiteral("Select * from PRG_CommandID"));
    while (query.next()) {
        const int value = query.value(0).toInt();
        // A number outside the slot range is ignored, as it would index past the array; element 0
        // exists only so that index and slot number agree.
        if (value >= 1 && value <= kSlots) {
            taken[value] = true;
        }
    }
    return taken;
}

int lowestFree(const std::array<bool, kSlots + 1>& taken) {
    for (int slot = 1; slot <= kSlots; ++slot) {
        if (!taken[slot]) {
            return slot;
        }
    }
    return -1;
}

// The slot to take, inside the caller's transaction; -1 when none is free.
int chooseSlot(QSqlDatabase& db) {
    QSqlQuery query(db);
    exec(query, QStringLiteral("Select max([CommId])+1 from [PRG_CommandID]"));
    // On an empty table max is null and the first slot is 1. Rows 1 and 2 give 3; rows 1, 3 and 5
    // give 6, which is out of range, so the search below finds the gap at 2.
    const int next = query.next() && !query.value(0).isNull() ? query.value(0).toInt() : 1;
    if (next >= 1 && next <= kSlots) {
        return next;
    }
    int slot = lowestFree(takenSlots(db));
    if (slot > 0) {
        return slot;
    }
    // Every slot has a row: keep only the rows of runs that are still alive.
    const InstanceWindows live = FindInstanceWindows(gstrInstanceKey);
    QStringList numbers;
    for (const int number : live.numbers) {
        if (number != 0) {
            numbers << QString::number(number);
        }
    }
    QSqlQuery purge(db);
    // With live runs 2 and 4 the rows 1, 3 and 5 go and 1 is returned below; with no live number
    // the whole table is emptied. When all five are live their rows stay and the result is -1.
    exec(purge, numbers.isEmpty()
                    ? QStringLiteral("Delete from PRG_CommandID ")
                    : QStringLiteral("Delete from PRG_CommandID where CommId Not In (") +
                          numbers.join(QLatin1Char(',')) + QStringLiteral(")"));
    return lowestFree(takenSlots(db));
}

// Begins the exclusive transaction in which slots are taken and given back. The database's
// busy time-out makes a second starter wait for the first one's commit; a few more tries
// cover a start crowded out for longer.
bool beginExclusive(QSqlQuery& query) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        // IMMEDIATE takes SQLite's write lock at once instead of at the first write, so choosing a
        // slot and inserting it cannot interleave with another starter. After the last failed try
        // the query still holds the error for the caller to read.
        if (query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            return true;
        }
        platform::clock::sleep(std::chrono::milliseconds(200));
    }
    return false;
}

}  // namespace

int GiveMeANumber(const std::function<bool(int slot)>& publish, QString* failure) {
    const auto failed = [failure](const QString& reason) {
        // A write given up because a stopped run holds the database has told its user why
        // already; the driver's "database is locked" would only repeat it less clearly.
        if (FailureForUser().isEmpty()) {
            WriteLog(QStringLiteral("GiveMeANumber:\r\n") + reason);
        }
        if (failure != nullptr) {
            *failure = reason;
        }
        return -1;
    };
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        return failed(QStringLiteral("The configuration database is not open."));
    }
    QSqlDatabase db = gcnnLocale->Database();
    QSqlQuery begin(db);
    if (!beginExclusive(begin)) {
        return failed(begin.lastError().text());
    }
    QSqlQuery end(db);
    try {
        const int slot = chooseSlot(db);
        // With -1 nothing is inserted or published, but the commit still runs and `failure` stays
        // untouched; that is how a caller tells a full house from a database error.
        if (slot > 0) {
            QSqlQuery insert(db);
            exec(insert, QStringLiteral("Insert into PRG_CommandID (CommId) values (") +
                             QString::number(slot) + QStringLiteral(")"));
            if (publish && !publish(slot)) {
                throw SlotFailure{QStringLiteral("The run could not be registered.")};
            }
        }
        if (!end.exec(QStringLiteral("COMMIT"))) {
            throw SlotFailure{end.lastError().text()};
        }
        return slot;
    } catch (const SlotFailure& slotFailure) {
        end.exec(QStringLiteral("ROLLBACK"));
        return failed(slotFailure.text);
    }
}

bool FreeRunSlot(int slot, const std::function<void()>& unpublish) {
    const auto unpublished = [&unpublish](bool freed) {
        if (unpublish) {
            unpublish();
        }
        return freed;
    };
    if (slot <= 0 || !gcnnLocale || !gcnnLocale->IsOpen()) {
        return unpublished(false);
    }
    QSqlDatabase db = gcnnLocale->Database();
    QSqlQuery query(db);
    if (!beginExclusive(query)) {
        WriteLog(QStringLiteral("FreeRunSlot: ") + query.lastError().text());
        return unpublished(false);
    }
    // Deleting a row that is not there is no SQL error, so this is true then as well.
    const bool deleted = query.exec(QStringLiteral("Delete from PRG_CommandID where CommId = ") +
                                    QString::number(slot));
    // Unpublishing comes after the delete and before the commit, while the write lock still keeps
    // other starters out. The early returns above call it too, so it runs once on each path.
    unpublished(deleted);
    if (!query.exec(deleted ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"))) {
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return deleted;
}
