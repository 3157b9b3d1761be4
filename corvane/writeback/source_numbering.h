#pragma once

#include <QList>
#include <QSqlDatabase>

#include "corvane/writeback/row_statements.h"

// A PostgreSQL source numbers new rows itself from a sequence (a serial column, an identity
// column BY DEFAULT, a default that calls nextval() of a sequence no column owns), but takes
// a number it is given as it is, without moving the sequence: after the web's new rows have
// been written with their own numbers, the source application's next row would draw one of
// them and be refused as a duplicate. So, inside the write-back's transaction, each sequence
// of a column the statements wrote is moved to the table's highest number, where that is
// past the numbers the sequence has given (never back). Other sources move their numbering
// themselves (SQLite, MariaDB), and nothing is done there. A sequence the source does not
// let the sync move is logged and left: the rows stay written.
void MoveSourceNumberingPastWrittenRows(const QSqlDatabase& source, bool inTransaction,
                                        const RowStatementContext& context);
