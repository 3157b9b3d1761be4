#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "corvane/writeback/column_map.h"
#include "corvane/writeback/exact_key.h"
#include "corvane/writeback/value_literals.h"
#include "platform/ado/ado_types.h"

// The statement that writes one web row into the source table, by the row's code: "D"
// deletes the source row of its key, "U" sets every mapped column of it, "A" inserts it.

// One data column of the sync, as the web rows carry it and as the source names it.
struct WriteBackColumn {
    QString webName;                                        // the local copy's (web) column
    QString sourceName;                                     // the source table's column
    platform::ado::DataType type = platform::ado::adEmpty;  // the local copy's type
    bool isKey = false;
    bool webTrimsTrailingBlanks = false;  // the web's column is a CHAR column
    int definedSize = 0;                  // the local copy's size
    // What the source declares of its column (readDeclaredColumns), where the statements must
    // heed it: a column it computes is never written; a new row's Null in a column that takes
    // no Null but has a default is left to that default; a PostgreSQL "boolean" takes the
    // truth of the web's value, "money" the amount through numeric.
    bool sourceComputes = false;
    bool sourceDefaultsNull = false;
    QString sourceType = {};

    bool operator==(const WriteBackColumn&) const = default;
};

// What the statements of one run share.
struct RowStatementContext {
    QString table;  // the source table as the statements write it
    QList<WriteBackColumn> columns;
    LiteralStyle style;
    // The sync's default values of source columns: new rows receive them, and changes and
    // deletions only touch source rows that hold them.
    QList<DefaultValue> defaults;
    // How the source compares text keys: every statement by a key reaches only the row of
    // its exact spelling (keyCollationOf, once the source is open).
    KeyCollation keyCollation = {};
};

// A statement in two forms: with placeholders and the values to bind (what is sent), and
// with the values written as literals (what the log shows, and the form for sources
// reached without binding).
struct RowStatement {
    QString kind;  // "D", "U" or "A"
    QString sql;
    QVariantList values;
    QString text;
    QList<platform::ado::DataType> types;  // the column type of each bound value
};

// The statement of a row whose values are in the order of `context.columns`. `kind` is the
// row's code in upper case. A change ("U") leaves the source's value of every column whose
// `leaveOut` entry is true. Throws CorvaneError for a table without key column ("I don't
// have primary key into table ...") and for a value without literal.
RowStatement buildRowStatement(const RowStatementContext& context, const QString& kind,
                               const QVariantList& values, const QList<bool>& leaveOut = {});

// "Select" of every column of the source row with the key of `values` (and the sync's
// default values), the columns in the order of `context.columns`.
RowStatement buildRowRead(const RowStatementContext& context, const QVariantList& values);

// "Select" of the key columns of every source row, in the order of `context.columns`.
RowStatement buildKeysRead(const RowStatementContext& context);

// The key condition of a row (" where a = 1 and b = 'x'") with the given names for its
// columns: the source's names (`web` false) or the web table's (`web` true).
QString GiveCriteria(const RowStatementContext& context, const QVariantList& values, bool web);

// The condition over the default-valued columns ("[t].[a] = 1  AND [t].[b] = 'x'"), empty
// without default values; `alias` and the brackets as the caller writes names.
QString GiveMeCriteriaForDefaultValues(const QStringList& columns, const QStringList& values,
                                       const QString& alias, bool brackets);
// The same with the marks a source puts around names (an ODBC source's own).
QString GiveMeCriteriaForDefaultValues(const QStringList& columns, const QStringList& values,
                                       const QString& alias, const QString& open,
                                       const QString& close);
