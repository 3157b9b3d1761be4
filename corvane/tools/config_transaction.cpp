/*
 * Runs a list of SQL statements between BeginTrans and CommitTrans and rolls back at the first
 * failure, either on a given connection or on the shared configuration connection.
 */
#include "corvane/tools/config_transaction.h"

#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"

namespace corvane::tools {

bool RunInTransaction(platform::ado::Connection& db, const QStringList& statements,
                      QString& error) {
    if (!db.BeginTrans()) {
        error = db.LastError();
        return false;
    }
    for (const QString& statement : statements) {
        if (!db.Execute(statement)) {
            // Read before the rollback, which is itself a call on the connection and could replace
            // the error.
            error = db.LastError();
            db.RollbackTrans();
            return false;
        }
    }
    if (!db.CommitTrans()) {
        error = db.LastError();
        db.RollbackTrans();
        return false;
    }
    return true;
}

bool RunInConfigurationTransaction(const QStringList& statements, QString& error) {
    if (!gcnnLocale) {
        error = QStringLiteral("the configuration database is not open");
        return false;
    }
    return RunInTransaction(*gcnnLocale, statements, error);
}

}  // namespace corvane::tools
