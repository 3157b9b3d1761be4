#pragma once

#include <QString>

// Why a run cannot use the data source `connectionString`: it names a database file that is
// empty (0 bytes). SQLite would open such a file as an empty database and write its header
// into it; the run refuses it untouched instead, naming the file. Empty for any other source.
QString EmptySourceFileRefusal(const QString& source, const QString& connectionString);

// The database file `connectionString` names when it is an empty file (0 bytes), which
// opening would turn into an empty database; empty otherwise.
QString EmptyDatabaseFileOf(const QString& connectionString);
