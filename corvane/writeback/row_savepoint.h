#pragma once

#include <QSqlDatabase>
#include <QString>

// A savepoint around the statement of one row inside the write-back's transaction: a row
// the source refuses is undone alone, and the rows before it stay. Some databases end the
// whole transaction at a refused statement unless it ran inside a savepoint. Where the
// source knows no savepoint (or no transaction is open) it does nothing, and the
// database's own statement-level undo is what remains.
class RowSavepoint {
  public:
    RowSavepoint(QSqlDatabase db, bool inTransaction);
    ~RowSavepoint();
    RowSavepoint(const RowSavepoint&) = delete;
    RowSavepoint& operator=(const RowSavepoint&) = delete;

    // The row's statement succeeded: its work stays.
    void keep();
    // The row's statement failed: its work, if any, goes.
    void undo();

  private:
    bool exec(const QString& sql);

    QSqlDatabase db_;
    bool open_ = false;
};
