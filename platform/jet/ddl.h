#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

// Table definitions written in Jet's words, turned into SQLite's.
namespace platform::jet {

// The name a primary key gets when its statement gives none.
inline constexpr char kUnnamedPrimaryKey[] = "PrimaryKey";

// The SQLite form of a Jet CREATE TABLE or ALTER TABLE ... ADD [COLUMN] statement: each
// column's Jet type becomes the declared type of the type table (jet_types.h); names,
// NOT NULL, DEFAULT, COLLATE, keys and references stay as written. Primary-key columns get
// a NOT NULL named after the key (SQLite would otherwise let Nulls into a key, Jet does
// not). Other statements come back unchanged, except the ALTER TABLE forms SQLite lacks
// (ADD CONSTRAINT, ALTER COLUMN, DROP CONSTRAINT), which are an error here: executeDdl
// carries them out by rebuilding the table. nullopt, with the reason in error, when the
// statement cannot be translated (an unknown type word, a field without a type ...).
std::optional<QString> translateDdl(const QString& jetStatement, QString* error = nullptr);

// One column definition ("[Nome] text(50) null") in SQLite's form, as translateDdl
// writes it inside a CREATE TABLE.
std::optional<QString> translateColumnDefinition(const QString& jetDefinition,
                                                 QString* error = nullptr);

// Runs a Jet data-definition statement on db: what translateDdl translates, plus
//   ALTER TABLE t ADD CONSTRAINT name PRIMARY KEY (columns)  -> addPrimaryKey
//   ALTER TABLE t DROP CONSTRAINT name (the primary key)       -> dropPrimaryKey
//   ALTER TABLE t ALTER [COLUMN] definition                    -> alterColumn
// False, with the reason in error, when the statement fails; the database is then
// unchanged.
bool executeDdl(const QSqlDatabase& db, const QString& jetStatement, QString* error = nullptr);

}  // namespace platform::jet
