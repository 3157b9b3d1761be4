#pragma once

// Start-up's reads of the configuration: the upload part size and the optional SQL Server
// store of the sync tables.

// The upload part size in bytes from PRG_UpDw_Daroder (512 and 1024 KB are recognised,
// anything else and no row give 2048 KB); also stored in glngTransferBlock. A table that
// cannot be read gives 2048 KB too, with a log line.
int ReadTransferBlockSize();

// Opens the SQL Server store when PRG_SQL has a row. True when it is open or none is
// configured; false after a message and a log line naming server, user, catalog and shared
// folder (never the password).
bool OpenSQLConnection();

// Reads PRG_Mail into gblnMailOnSyncError (false when the table cannot be read).
void ReadMailSettings();

// Reads the web login of PRG_Parametri: ConRem, Conto and Pass (unscrambled).
void ReadWebLogin();
