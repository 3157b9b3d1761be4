/*
 * Guards one row's statement with a named savepoint, opened on construction, released by keep()
 * and rolled back by undo(), which the destructor also calls.
 */
#include "corvane/writeback/row_savepoint.h"

#include <QSqlQuery>

namespace {
const QString kName = QStringLiteral("corvane_row");
}

RowSavepoint::RowSavepoint(QSqlDatabase db, bool inTransaction) : db_(std::move(db)) {
    open_ = inTransaction && exec(QStringLiteral("SAVEPOINT ") + kName);
}

RowSavepoint::~RowSavepoint() {
    undo();
}

bool RowSavepoint::exec(const QString& sql) {
    QSqlQuery q(db_);
    return q.exec(sql);
}

void RowSavepoint::keep() {
    if (open_) {
        open_ = false;
        exec(QStringLiteral("RELEASE SAVEPOINT ") + kName);
    }
}

void RowSavepoint::undo() {
    if (open_) {
        // Cleared first, so a later call or the destructor does nothing.
        open_ = false;
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kName);
        // ROLLBACK TO leaves the savepoint itself open, so it is released as well.
        exec(QStringLiteral("RELEASE SAVEPOINT ") + kName);
    }
}
