#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace platform::jet {

// Puts the reason where the caller asked for it (the pointer may be null) and answers false,
// so that a failing step reads `return setError(error, reason);`.
inline bool setError(QString* error, const QString& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

// Runs one statement on the connection; on failure the database's own text is the error.
inline bool execStatement(const QSqlDatabase& db, const QString& statement, QString* error) {
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        return setError(error, query.lastError().databaseText());
    }
    return true;
}

}  // namespace platform::jet
