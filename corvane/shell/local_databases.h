#pragma once

#include <QString>

// The local databases of the application folder: the configuration database Locale.mdb
// (gcnnLocale), its compaction copy tmp.mdb, and the normal-sync database SyncDB.mdb
// (gcnnSyncDB).

QString LocaleDatabasePath();
QString TmpDatabasePath();
QString SyncDatabasePath();

// True when the application folder holds a configuration database, or the compaction's copy
// that takes its place. Nothing is created, not even the folder.
bool LocalConfigurationExists();

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Persist Security Info=False".
QString LocalConnectionString(const QString& file);

// Creates gcnnLocale when missing and opens it when closed. False, with the reason, when it
// cannot be opened, or is empty, unreadable or refuses writes (every run writes to it).
bool OpenLocaleConnection(QString* error = nullptr);

// The first-run work on Locale.mdb: the installation marker Corvane.dat (size 0: the
// configuration is replaced), then, when Locale.mdb is missing, tmp.mdb moved in its place
// or the template written. False with the reason when the database could not be made.
bool PrepareLocaleDatabase(QString* error);

// Writes SyncDB.mdb from its template when it is missing. False with the reason on failure.
bool CreateSyncDB(QString* error = nullptr);

// Opens gcnnSyncDB anew (closing an open one) and adds the columns gen_Import and gen_Delete
// of App_GeneralData when missing (0 in every row). False with the reason on failure.
bool OpenSyncDatabase(QString* error);

// Closes and releases both connections.
void CloseLocalConnections();
