#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QByteArray>
#include <QSqlDatabase>
#include <QVariant>

namespace platform::ado {

// The MariaDB driver miscounts a text of several letters beyond ASCII when it converts it
// to or from wide characters: given one, it reads a character past its end; asked for one,
// it reports a length short of it, and a reader that trusts the length loses the end. It
// gives and takes UTF-8 exactly, so with it texts travel as UTF-8 both ways.
bool miscountsWideTexts(SQLHDBC connection);

// The file name of the connection's driver (e.g. "libmaodbc.so"), empty when it cannot say.
QByteArray odbcDriverName(SQLHDBC connection);

// Whether a driver of that file name reaches MariaDB or MySQL (their drivers', any case).
bool isMariaDbOrMySqlDriver(const QByteArray& driverName);

// The ODBC connection handle of an open QODBC database; nullptr for any other.
SQLHDBC odbcConnectionOf(const QSqlDatabase& database);

// The text of a column of the statement's current row, read whole in chunks (as wide
// characters, or as UTF-8 when `wide` is false); Null as QVariant(). False with `error`
// when the driver fails. Each column can be read once per row.
bool readOdbcText(SQLHSTMT statement, int column, bool wide, QVariant& value, QString* error);

// A floating-point column of the statement's current row as the driver holds it, as a
// double: its text would carry only the digits the driver chooses to write (some write 15,
// which loses the last bits of many values). Null as QVariant(). False with `error`.
bool readOdbcDouble(SQLHSTMT statement, int column, QVariant& value, QString* error);

// Runs one statement on the connection with its text ended by a zero and its length left to
// the driver: a driver that miscounts wide texts, given the length, reads a character past a
// statement whose literals hold several accented letters (a stray character in the value, or
// a refusal). `affected` gets the rows it changed, -1 for a query. False with `error`.
bool executeZeroEnded(SQLHDBC connection, const QString& sql, qint64* affected, QString* error);

// Prepares `sql` on `statement` of `connection`. A driver that miscounts wide texts gets
// the statement ended by a zero, as in a plain statement: given the length, it reads past a
// text holding several accented letters. False with `error`.
bool prepareOdbcStatement(SQLHDBC connection, SQLHSTMT statement, const QString& sql,
                          QString* error);

// The driver's diagnostic records of a handle as one text.
QString odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace platform::ado
