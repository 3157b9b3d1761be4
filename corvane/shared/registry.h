#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Registry keys and values, as the scheduler's start-up registration and the look-up of ODBC
// data-source names use them. Two stores stand behind one set of operations:
// - the subtree Software\ODBC\ODBC.INI is unixODBC's list of data sources, read-only here:
//   the current user's (SQLDataSources of the user scope; values from $ODBCINI, else
//   ~/.odbc.ini) and the machine's (the system scope; values from $ODBCSYSINI/odbc.ini, else
//   /etc/odbc.ini). "ODBC Data Sources" maps each data-source name to its driver, the key
//   named after a data source holds its settings;
// - every other key lives in the per-user settings store (application "Registry"), one
//   section per root and key. Key and value names compare without regard to letter case.
// None of the operations throws: failures come back as their Boolean result.

// Root keys, by the registry's predefined handle values.
inline constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
inline constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;

// Value types handled.
inline constexpr int REG_SZ = 1;
inline constexpr int REG_DWORD = 4;

// Reads a value. A text value comes back exactly as the registry's buffer holds it: the
// stored characters, a NUL character and one blank (CleanRegistryText gives the clean text);
// a number as a 32-bit integer. False, with `vValue` = `vDefault`, when the key or the value
// is missing.
bool QueryValue(quint32 lngRootKey, const QString& strSubKey, const QString& strValueName,
                QVariant& vValue, const QVariant& vDefault);

// Creates a key with the class `strClass`. True only when the key did not exist before.
bool CreateNewKey(quint32 lngRootKey, const QString& strSubKey, const QString& strClass);

// Writes a value, creating the key (class "Class") when it is missing. A 16- or 32-bit
// integer, a Boolean or a byte is written as a number (True as all bits set), a text as text
// (in the ANSI code page). An empty value writes nothing and gives False; a value of any
// other type is not written.
bool SetKeyValue(quint32 lngRootKey, const QString& strSubKey, const QString& strValueName,
                 const QVariant& vValue);

// Deletes a value. True when it was deleted; False when the key or the value is missing.
bool DeleteValue(quint32 lngRootKey, const QString& strSubKey, const QString& strValueName);

// A text read with QueryValue made clean: blanks trimmed, then the last character (the NUL)
// dropped.
QString CleanRegistryText(const QVariant& vValue);

// Turns a data source reached through the ODBC provider by a data-source name
// ("Provider=MSDASQL;Data source=NAME", or "Provider=MSDASQL;DSN=NAME" as the data-source
// editor writes it, or the name as the "DSN" of an ODBC string carried in "Extended
// Properties") into a direct connection string and tells the kind of
// database behind it: "SQL SERVER" (the SQL Server and FreeTDS drivers), "ACCESS" (the Access
// driver, and the SQLite 3 driver, whose files are what the Jet provider opens here), "ORACLE",
// else "OTHER"; an ODBC string in "Extended Properties" that names its driver instead is
// "OTHER", as that string alone is. `strConnection` loses the blanks around its "=" and gets
// a closing ";".
// `strOleDb` is set for "ACCESS" and "SQL SERVER" and never carries a password. False when
// the string is no ODBC one with a data-source name, or when the driver's required values
// (database and server; the database file) are missing.
bool GetConnStringFromDSN(QString& strConnection, QString& strOleDb, QString& strKind);

// The names of the ODBC data sources the driver manager lists: the current user's, then the
// machine's, each once (a user's data source hides a machine's of the same name).
QStringList OdbcDataSourceNames();
