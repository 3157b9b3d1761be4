#pragma once

#include <QString>
#include <QStringList>

// Links of Locale.mdb to tables of the SQL Server store. SQLite has no linked tables, so the
// configuration database keeps a registry of them (table PRG_LinkedTables, made on first
// use): a link's name, the store table it stands for and the connect text. The connect
// text is kept without the password, which is read from PRG_SQL whenever the store is
// reached, so no password is written into a link.
namespace corvane::model {

inline constexpr char kLinkRegistryTable[] = "PRG_LinkedTables";

// The name of a link: the text with every "[" and "]" removed.
QString LinkName(const QString& text);

bool LinkDefinitionExists(const QString& name);
// Adds or replaces the link `name` (raises when the registry cannot be written).
void SaveLinkDefinition(const QString& name, const QString& connectText);
// Removes the link `name` when there is one; failures are ignored.
void RemoveLinkDefinition(const QString& name);
QStringList LinkDefinitionNames();

// The connect text of a link to the open store connection gcnnSQLServer: "ODBC;Driver={SQL
// Server};Server=<Data source>;Database=<Initial Catalog>;Trusted_Connection=No;Uid=<User
// id>;" followed by "Pwd=<password>;" only when `withPassword` (never stored).
QString StoreConnectText(bool withPassword);

// Where a statement meant for the configuration database runs: on the store when it names
// a linked table (a link's name, letter case aside, standing as a name in the statement),
// else in Locale.mdb. A statement that also names a table of Locale.mdb that is no link
// cannot run on either side and is refused.
enum class StatementPlace { Locale, Store, Refused };
StatementPlace PlaceOfStatement(const QString& sql, QString* why = nullptr);

// Runs the statement where PlaceOfStatement sends it (through the store's session for a
// linked table). False with `error` when it is refused or fails.
bool ExecuteThroughLinks(const QString& sql, QString* error);

}  // namespace corvane::model
