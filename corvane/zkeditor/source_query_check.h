#pragma once

#include <QString>

#include "corvane/zkeditor/source_query_analysis.h"

// The check of a web-product sync's source query before its columns are mapped: it must run
// on its data source, name every result column, and keep to what the sync type can write
// back (one plain table without aliases) and what the column map can rebuild (prefixed
// columns when it reads several tables).

// Where the query runs and for which kind of sync.
struct SourceQueryContext {
    QString connection;
    QString user;
    QString password;
    SourceQuoting quoting;
    int syncType = 0;
    // Apply the write-back rule (the wizard's Next); the check button leaves it out.
    bool withWriteBack = false;
};

// The first reason the query cannot be used, in the operator's words; empty when it can.
// `critical` marks a data source that cannot be reached; `alreadyShown` a refusal the
// write-back rule has shown itself.
struct SourceQueryProblem {
    QString text;
    bool critical = false;
    bool alreadyShown = false;
    bool ok() const { return text.isEmpty() && !alreadyShown; }
};

SourceQueryProblem CheckSourceQuery(const QString& query, const SourceQueryContext& context);
