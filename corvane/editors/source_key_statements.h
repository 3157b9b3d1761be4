#pragma once

#include <QString>

// The catalogue statements of the two servers whose keys are read by query rather than
// through the driver's catalogue: SQL Server's system tables and Oracle's user views. The
// table name is quoted as a text literal (apostrophes doubled) in every one of them.

// One row per column of the table when it has a primary-key constraint; `Primaria` is not
// null for the key's columns. With `keyColumnsOnly` only the key's columns come back.
QString SqlServerPrimaryKeyQuery(const QString& table, bool keyColumnsOnly);

// One row per column of a foreign key of the table: its column in `col1`.
QString SqlServerForeignKeyQuery(const QString& table);

// The constraints of one type ("P", "R" or "U") of an Oracle table (name in capitals).
QString OracleConstraintQuery(const QString& table, const QString& constraintType);

// The columns of an Oracle index (the primary key's and unique constraints' own) / of a
// constraint (foreign keys).
QString OracleIndexColumnsQuery(const QString& table, const QString& indexName);
QString OracleConstraintColumnsQuery(const QString& table, const QString& constraintName);
