#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QString>

namespace platform::ado {

// Makes a MariaDB or MySQL session refuse a value its column cannot hold, whatever the
// server's own mode. Without a strict mode (many servers run with sql_mode empty, or only
// NO_ENGINE_SUBSTITUTION), and on a table of an engine that cannot undo a statement (MyISAM)
// for every row of a statement but the first even under STRICT_TRANS_TABLES, the server
// stores such a value as another one with no more than a warning: a text in a number column
// as the number it begins with, a number past the column's range as the range's end, a text
// too long for its column cut, a word an enum does not list as ''. STRICT_ALL_TABLES, which
// refuses such a value on every engine, is added to the session's mode; the server's other
// flags stay, since statements written for that server (its quotes, its escapes, the dates it
// takes) rely on them. `session` gets the server's number of the session the mode was set on.
// False with `error` when the server refuses the mode.
bool refuseWhatColumnsCannotHold(SQLHDBC connection, qint64* session, QString* error);

// Whether a session may be written on.
enum class SessionState {
    Refusing,  // the session is the one the mode was set on, and its mode refuses
    Lax,       // another session (the driver opened one again), or a mode that stores changed
    Failed     // the server could not be asked (the connection is gone)
};

// Asks the server, in one query, whether the connection's session is still `session` and its
// mode still holds STRICT_ALL_TABLES. A proxy that answers SET itself, or a driver that opened
// the session again behind the program, leaves a session that stores changed values while
// the mode was set without a word. Failed with `error` when the query fails.
SessionState sessionStillRefuses(SQLHDBC connection, qint64 session, QString* error);

// The connection string a MariaDB or MySQL driver is handed: the driver's own reconnection
// turned off, whatever its data source or the string say (the last word of the string
// counts, after any OPTION flags). A session the driver opened again after a lost connection
// would run the data source's initial statement and not the program's mode, and would have
// lost the transaction it was in: the lost connection is an error instead.
QString withoutSilentReconnection(const QString& odbcConnectionString);

// The library of the driver an ODBC connection string names (DRIVER=, or the driver of its
// DSN= in odbc.ini), as the driver manager's configuration gives it; empty where it does not.
QByteArray configuredDriverLibrary(const QString& odbcConnectionString);

// Whether an ODBC connection string reaches a MariaDB or MySQL driver: by the driver its
// configuration names, else as found when it was opened earlier in this process (a string
// the configuration does not tell is known only once it is open), and noting that it does.
bool knownToReachMariaDbOrMySql(const QString& odbcConnectionString);
void noteReachesMariaDbOrMySql(const QString& odbcConnectionString);

}  // namespace platform::ado
