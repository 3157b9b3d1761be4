#pragma once

#include <QString>

// The catalog queries the write-back sends to a server source, over its system tables.

// One row per column of `table`, in the order of the column names: name, IsNullable,
// xtype, length, xprec, xScale, the text of its default (DefaultV) and, for a key column,
// its number (Primara). The table name goes in unchanged.
QString ServerColumnQuery(const QString& table);

// One row per column of `table` when it has a primary-key constraint: name, IsNullable,
// DefaultV and the column's number for a key column, Null for the others. The key
// condition's form names that number "Primaria" and doubles the quotes of the name; the
// rejected rows' form names it "Primara" and writes the name unchanged.
enum class KeyQueryForm { KeyCondition, RejectedRows };
QString ServerKeyQuery(const QString& table, KeyQueryForm form);

// The text of every check constraint of `table`.
QString CheckConstraintQuery(const QString& table);

// One row per column pair of every foreign key of `table`: its column (colPadre), the
// referenced table (oFigli) and column (colFigli).
QString ForeignKeyQuery(const QString& table);

// One row per key column of every unique index of `table` (its primary key included), in
// the order of the indexes and of their columns: the index's name (IndexName), whether it
// is the primary key (IsPrimary, non-zero when it is) and the column's name.
QString UniqueIndexQuery(const QString& table);
