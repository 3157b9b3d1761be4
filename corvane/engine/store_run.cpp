/*
 * Passes statements and count queries to a borrowed session, one call each, and turns a refusal
 * into a thrown StoreStepFailure. That type has no base class, so a handler for std::exception
 * does not catch it. No transaction is opened here: when runAll stops at a failing statement, the
 * earlier ones have already been executed and the later ones are not sent.
 */
#include "corvane/engine/store_run.h"

#include "corvane/shared/errors.h"
#include "corvane/shared/kill_point.h"
#include "platform/ado/server_session.h"

void StoreRunner::run(const QString& statement) {
    QString error;
    if (!store_.execute(statement, nullptr, &error)) {
        throw StoreStepFailure{QStringLiteral("Corvane - ") + step_ + QStringLiteral(" - ") +
                               error + QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                               QStringLiteral(")\r\n") + statement};
    }
    // Reached only once the statement has succeeded; runIgnoringErrors does not pass here.
    KillPoint();
}

void StoreRunner::runAll(const QStringList& statements) {
    for (const QString& statement : statements) {
        run(statement);
    }
}

qint64 StoreRunner::count(const QString& query) {
    QList<ServerRow> rows;
    QString error;
    if (!store_.query(query, &rows, &error)) {
        throw StoreStepFailure{QStringLiteral("Corvane - ") + step_ + QStringLiteral(" - ") +
                               error + QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                               QStringLiteral(")\r\n") + query};
    }
    if (rows.isEmpty() || rows.first().cells().isEmpty()) {
        return 0;
    }
    // A value that does not convert to a number also gives 0, the same as no row.
    return rows.first().cells().first().second.toLongLong();
}

void StoreRunner::runIgnoringErrors(const QString& statement) {
    QString error;
    store_.execute(statement, nullptr, &error);
}
