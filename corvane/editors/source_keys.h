#pragma once

#include <QString>

#include "corvane/editors/key_rules.h"

// Reads the keys of the table a sync's query reads, from the sync's data source: a database
// file or an ODBC source through its catalogue, SQL Server through its system tables, Oracle
// through its user views. False with `error` (the driver's words) when the source cannot be
// reached or the table or its keys cannot be read.
bool ReadSourceKeys(const QString& connectionString, const QString& user, const QString& password,
                    const QString& query, SourceKeys& source, QString* error);
