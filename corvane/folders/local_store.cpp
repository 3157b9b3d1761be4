#include "corvane/folders/local_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/ddl.h"
#include "platform/jet/write_transaction.h"

namespace corvane::folders {
namespace {

// The number a database failure carries (the provider's generic failure).
constexpr long kDatabaseErrorNumber = -2147467259;

[[noreturn]] void databaseFailure(const QString& text) {
    throw CorvaneError(kDatabaseErrorNumber, QStringLiteral("Locale"), text);
}

QSqlDatabase localDatabase() {
    if (!gcnnLocale || !gcnnLocale->IsOpen()) {
        databaseFailure(QStringLiteral("The configuration database is not open."));
    }
    return gcnnLocale->Database();
}

QSqlQuery run(const QString& sql, const QVariantList& binds) {
    QSqlQuery query(localDatabase());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        databaseFailure(platform::ado::errorText(query.lastError()));
    }
    for (const QVariant& value : binds) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        databaseFailure(platform::ado::errorText(query.lastError()));
    }
    return query;
}

}  // namespace

qint64 execLocal(const QString& sql, const QVariantList& binds) {
    const QSqlQuery query = run(sql, binds);
    return query.numRowsAffected();
}

QList<QVariantList> selectLocal(const QString& sql, const QVariantList& binds) {
    QSqlQuery query = run(sql, binds);
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        const int columns = query.record().count();
        row.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            row.append(query.value(column));
        }
        rows.append(row);
    }
    return rows;
}

void execLocalDdl(const QString& jetSql) {
    QString error;
    if (!platform::jet::executeDdl(localDatabase(), jetSql, &error)) {
        databaseFailure(error);
    }
}

void execLocalQuietly(const QString& sql, const QVariantList& binds) {
    try {
        execLocal(sql, binds);
    } catch (const CorvaneError&) {
        // the caller goes on whatever the outcome
    }
}

LocalTransaction::LocalTransaction() {
    QSqlDatabase db = localDatabase();
    if (QSqlError error; !platform::jet::beginWriteTransaction(db, &error)) {
        databaseFailure(platform::ado::errorText(error));
    }
    open_ = true;
}

LocalTransaction::~LocalTransaction() {
    if (open_ && gcnnLocale && gcnnLocale->IsOpen()) {
        gcnnLocale->Database().rollback();
    }
}

void LocalTransaction::commit() {
    if (!open_) {
        return;
    }
    QSqlDatabase db = localDatabase();
    if (!db.commit()) {
        const QString text = platform::ado::errorText(db.lastError());
        db.rollback();
        open_ = false;
        databaseFailure(text);
    }
    open_ = false;
}

namespace {

// Long enough to gather the statements of many items, short enough for other programs
// waiting on the database.
constexpr qint64 kBatchMilliseconds = 2000;

}  // namespace

LocalBatch::LocalBatch() {
    transaction_.emplace();
    open_.start();
}

LocalBatch::~LocalBatch() {
    try {
        commit();
    } catch (const CorvaneError&) {
        // already rolled back: the next run's scans find the items again
    }
}

void LocalBatch::checkpoint() {
    if (transaction_ && open_.elapsed() >= kBatchMilliseconds) {
        commit();
        transaction_.emplace();
        open_.restart();
    }
}

void LocalBatch::flush() {
    commit();
    transaction_.emplace();
    open_.restart();
}

void LocalBatch::commit() {
    if (transaction_) {
        try {
            transaction_->commit();
        } catch (const CorvaneError&) {
            transaction_.reset();
            throw;
        }
        transaction_.reset();
    }
}

}  // namespace corvane::folders
