#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Table changes SQLite's ALTER TABLE cannot make, made the way SQLite documents them: a new
// table with the changed definition, the rows copied with one INSERT ... SELECT, the old
// table dropped and the new one renamed to its name, its indexes and triggers re-created.
// All of it runs in one transaction with foreign-key enforcement paused (children are not
// touched; the references are checked again before the commit). Rows, column order,
// declared types and indexes are kept. On failure nothing is changed. These calls need
// the connection outside a transaction, since the enforcement can only be paused there.
namespace platform::jet {

// Makes keyName the primary key of table over columns, in that order. Fails when the table
// already has a primary key, a column does not exist, or the key columns hold duplicates
// or Nulls.
bool addPrimaryKey(const QSqlDatabase& db, const QString& table, const QString& keyName,
                   const QStringList& columns, QString* error = nullptr);

// Removes the primary key of table (with the NOT NULL that came with it); a table without
// a primary key is left as it is, and that is no error.
bool dropPrimaryKey(const QSqlDatabase& db, const QString& table, QString* error = nullptr);

// Replaces the definition of one column with a Jet column definition naming it
// ("[ID_Oggetto] varchar(55) not null default ''"); the rows are converted by the new
// type's affinity. Fails when the rows do not fit the new definition.
bool alterColumn(const QSqlDatabase& db, const QString& table, const QString& jetColumnDefinition,
                 QString* error = nullptr);

}  // namespace platform::jet
