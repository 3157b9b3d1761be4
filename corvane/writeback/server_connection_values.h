#pragma once

#include <QString>

// The server, database and user written in a source's connection string. The string is
// read as a copy with the blanks around "=" removed; keys are found without regard to
// case. A value runs from after its "=" (trimmed) to the first ";"; the user stops at its
// first blank as well. `user` is set only when it comes in blank. A Jet source (`jet`)
// needs only its file ("Data Source"); a server string without "User Id" is accepted only
// when it asks for the operating system's login (Integrated Security, Trusted_Connection).
// False when the string is blank or a needed key is missing (the values found before stay
// set).
bool FillTheseVariables(const QString& connectionString, QString& server, QString& database,
                        QString& user, bool jet);

// The same for the source of a SQL Server write-back. A source reached through an ODBC
// data-source name ("Provider=MSDASQL;DSN=NAME" or "…;Data Source=NAME") writes neither
// server nor database in its string: they are read from the data source's definition.
bool FillServerVariables(const QString& connectionString, QString& server, QString& database,
                         QString& user);
