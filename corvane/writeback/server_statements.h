#pragma once

#include <QMap>
#include <QString>

#include "corvane/writeback/server_sync.h"
#include "corvane/writeback/server_typed_terms.h"

// The statements of the set-based write-back into a server source, built from the sync's
// local copy columns, its column map and default values, and the source table's column
// types (by source name, letter case aside: keys in lower case).
using SourceFieldTypes = QMap<QString, SourceFieldType>;

// The source column types as the server reports them for `table`.
QString SourceTypesQuery(const QString& table);

// The source table as the sync's query names it, its quotes kept ("[Listino prezzi]",
// "dbo.[Items]"): the statements that read the table name it as the sync's read does.
QString SourceTableReference(const ServerSync& sync);

// The type of a source column; throws CorvaneError when the source table has no such column.
SourceFieldType sourceFieldType(const SourceFieldTypes& types, const QString& sourceName);

// The statement the package reads the staged rows with, and the statement that creates the
// work table on the server with the source table's types plus the two bookkeeping columns
// (it copies one row, which is deleted before the copy).
struct WorkTableStatements {
    QString copySelect;
    QString createWorkTable;
};
WorkTableStatements ReturnSelect(const ServerSync& sync, const ServerWriteBackState& state,
                                 const SourceFieldTypes& types);

// The three statements that apply the work table's rows to the source table: delete ("D"),
// update ("U", sent only when `hasUpdate`: some column is no key column) and insert ("A").
// `keyCondition` joins the source table with the work table over the key; a `rowCondition`
// over the work table narrows each statement to the rows it selects.
struct ServerApplyStatements {
    QString deleteStatement;
    QString updateStatement;
    QString insertStatement;
    bool hasUpdate = false;
};
ServerApplyStatements BuildServerApplyStatements(const ServerSync& sync,
                                                 const ServerWriteBackState& state,
                                                 const SourceFieldTypes& types,
                                                 const QString& keyCondition,
                                                 const QString& rowCondition = {});
