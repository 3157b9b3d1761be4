/*
 * Runs SQL on the configuration database and reports failures as CorvaneError. Statements are
 * prepared, bound by position and run through one short-lived wrapper, which draws on a shared
 * store of prepared queries while a ReusedStatements lives. Transactions come in two forms:
 * LocalTransaction undoes what was not committed, while LocalBatch commits as it goes and again at
 * its end. All of it needs the global connection to be open first.
 */
#include "corvane/folders/local_store.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <memory>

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

// The statements kept by the ReusedStatements alive, by their text; none while none lives.
ReusedStatements::Statements* reusedStatements = nullptr;

// More distinct statements than a run's own (their text names tables, never values) are run
// once each.
constexpr qsizetype kMostReusedStatements = 512;

// Shared ownership lets a query outlive its entry in the store, so removing the entry does not
// pull it from under the Statement using it.
std::shared_ptr<QSqlQuery> prepared(const QString& sql) {
    if (reusedStatements != nullptr) {
        const auto found = reusedStatements->constFind(sql);
        if (found != reusedStatements->constEnd()) {
            return *found;
        }
    }
    auto query = std::make_shared<QSqlQuery>(localDatabase());
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        databaseFailure(platform::ado::errorText(query->lastError()));
    }
    if (reusedStatements != nullptr && reusedStatements->size() < kMostReusedStatements) {
        reusedStatements->insert(sql, query);
    }
    return query;
}

// A kept statement is reset once read: it holds no read of the database between its uses.
class Statement {
  public:
    Statement(const QString& sql, const QVariantList& binds) : query_(prepared(sql)) {
        for (const QVariant& value : binds) {
            query_->addBindValue(value);
        }
        if (!query_->exec()) {
            const QString text = platform::ado::errorText(query_->lastError());
            // A throwing constructor skips the destructor, so finish() would not run: the failed
            // query is dropped from the store and the next use prepares it afresh.
            if (reusedStatements != nullptr) {
                reusedStatements->remove(sql);
            }
            databaseFailure(text);
        }
    }
    ~Statement() {
        if (reusedStatements != nullptr) {
            query_->finish();
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    QSqlQuery* operator->() { return query_.get(); }

  private:
    std::shared_ptr<QSqlQuery> query_;
};

}  // namespace

qint64 execLocal(const QString& sql, const QVariantList& binds) {
    Statement query(sql, binds);
    return query->numRowsAffected();
}

// The rows are copied out in full before the statement is reset, so the caller may run the same
// text again while going through them.
QList<QVariantList> selectLocal(const QString& sql, const QVariantList& binds) {
    Statement query(sql, binds);
    QList<QVariantList> rows;
    // Asked once: each question builds the record of the columns anew.
    const int columns = query->record().count();
    while (query->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column) {
            row.append(query->value(column));
        }
        rows.append(std::move(row));
    }
    return rows;
}

void execLocalDdl(const QString& jetSql) {
    QString error;
    if (!platform::jet::executeDdl(localDatabase(), jetSql, &error)) {
        databaseFailure(error);
    }
}

QVariant NumberOrNull(const std::optional<qint64>& number) {
    return number ? QVariant(*number) : QVariant(QMetaType::fromType<qint64>());
}

// Null becomes no value, while a stored 0 stays the number 0.
std::optional<qint64> NumberOf(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

// A select that returns no rows still fails when a column is missing, and that failure is the
// test. All columns are asked for at once, so a complete table costs one query. With fmodif_ns
// present and fsize missing, the joint probe fails, the first single probe passes and only fsize
// is added.
void EnsureColumns(const QString& table, std::initializer_list<AddedColumn> columns) {
    const auto hasColumns = [&](const QString& names) {
        try {
            selectLocal(QStringLiteral("select ") + names + QStringLiteral(" from ") + table +
                        QStringLiteral(" where 0 = 1"));
            return true;
        } catch (const CorvaneError&) {
            return false;
        }
    };
    QStringList names;
    for (const AddedColumn& column : columns) {
        names.append(QLatin1String(column.name));
    }
    if (hasColumns(names.join(QStringLiteral(", ")))) {
        return;
    }
    for (const AddedColumn& column : columns) {
        if (!hasColumns(QLatin1String(column.name))) {
            execLocalDdl(QStringLiteral("alter table ") + table +
                         QStringLiteral(" add column %1 %2")
                             .arg(QLatin1String(column.name), QLatin1String(column.type)));
        }
    }
}

void execLocalQuietly(const QString& sql, const QVariantList& binds) {
    try {
        execLocal(sql, binds);
    } catch (const CorvaneError&) {
        // the caller goes on whatever the outcome
    }
}

// Only the first one alive owns the store; one created inside it changes nothing, and its end
// leaves the kept statements in place.
ReusedStatements::ReusedStatements() {
    if (reusedStatements == nullptr) {
        reusedStatements = &statements_;
        owner_ = true;
    }
}

ReusedStatements::~ReusedStatements() {
    if (owner_) {
        reusedStatements = nullptr;
        statements_.clear();
    }
}

LocalTransaction::LocalTransaction() {
    QSqlDatabase db = localDatabase();
    if (QSqlError error; !platform::jet::beginWriteTransaction(db, &error)) {
        databaseFailure(platform::ado::errorText(error));
    }
    // Set only once the transaction has begun.
    open_ = true;
}

LocalTransaction::~LocalTransaction() {
    // The connection is checked here because localDatabase() would throw, which a destructor must
    // not do.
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
        // The text is read before the rollback, which could replace the connection's last error.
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

// Unlike LocalTransaction, leaving the scope commits the work done so far, even when an exception
// is passing through.
LocalBatch::~LocalBatch() {
    try {
        commit();
    } catch (const CorvaneError&) {
        // already rolled back: the next run's scans find the items again
    }
}

// Cuts the batch only where the caller asks: at 1999 ms nothing happens, at 2000 ms the work is
// committed and a new transaction begins. After a failed commit there is no transaction, and this
// does nothing until flush() opens one.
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

// The transaction is discarded on success and failure alike, so a second call does nothing and a
// new one can begin.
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
