#pragma once

#include <QString>
#include <memory>

namespace platform::ado {
class Connection;
}

// The session and run globals that the start-up sets before any job runs, and that the
// shared services, the web client, the configuration model and the engine read. One place
// for all of them; the shell (start-up, login, language menu) is the one that writes most.
//
// Connections. Each global OWNS its connection: the start-up creates it
// (`gcnnLocale = std::make_unique<platform::ado::Connection>(...)`), `EndProgram` closes it
// with `reset()`, and an empty pointer means "not open". Code that uses a connection checks
// the pointer first and never keeps a copy of the raw pointer beyond the call. Including
// this header does not need the connection's definition; code that dereferences one
// includes the ADO layer's connection header.
// ----------------------------------------------------------------------------------------

// The configuration database Locale.mdb in the application folder.
extern std::unique_ptr<platform::ado::Connection> gcnnLocale;
// The normal-sync database SyncDB.mdb in the application folder.
extern std::unique_ptr<platform::ado::Connection> gcnnSyncDB;
// The optional SQL Server store of the sync tables, and whether it is in use.
extern std::unique_ptr<platform::ado::Connection> gcnnSQLServer;
extern bool gblnUseSQLServer;

// Web site login: base address (every request appends its script path to it), account and
// password (kept unscrambled in memory only).
extern QString gstrWebAddress;
extern QString gstrWebAccount;
extern QString gstrWebPasswd;
// The web database number sent in the request field DB. Several web operations overwrite
// it and the value stays for later requests.
extern int glngWebDatabase;

// True from start-up until the shutdown clears it; loops and web requests stop when false.
extern bool gblnAppRunning;
// True for an unattended run (a job on the command line): nothing may wait for a person.
extern bool gblnSilentMode;
// True when an unattended run's command line asks for the trace file.
extern bool gblnTrace;
// True when an unattended run's command line carries kAllowDeletionsOption: the run's
// guards against a side that lost most of its rows or files let its deletions through, once.
extern bool gblnAllowDeletions;
inline constexpr const char* kAllowDeletionsOption = "--allow-deletions";
// The run slot of an unattended run, 1 to kRunSlotCount; 0 interactively and for a
// folder-sync run.
extern int glngCommId;
// How many unattended runs may work at once, each in a slot of its own.
inline constexpr int kRunSlotCount = 5;
// Type letter ("s", "c", "g", "n") and profile of an unattended run's command line.
extern QString gstrRunType;
extern QString gstrProfile;

// The run's work folder under the application folder ("Sync" + slot in unattended runs).
extern QString SYNC_FOLDER;
// The exchange file name, always "tmpdb.txt".
extern QString TMP_DB_FILE;
// The run's work tables: "[__tmp_tmp_tmp__]" and "[__tmp_tmp_tmp__SYNC]" interactively,
// with the slot number before the closing bracket in unattended runs.
extern QString TMP_TABLE_NAME;
extern QString TMP_TABLE_SYNC;
// Size in bytes of one upload part (524288, 1048576 or 2097152).
extern int glngTransferBlock;

// The current language, "italian" or "english".
extern QString gstrLanguage;
// What other instances' captions are searched for (a copy of gstrWebAddress).
extern QString gstrInstanceKey;

// Logging options of the settings section "Startup" (read by ReadStartupSettings): clear
// and save the log around each sync and at exit; add the write-back's statements to the
// log.
extern bool gblnSaveSyncLogs;
extern bool gblnViewStatementSync;

// Caption globals: the names of column types in the current language, filled by
// ApplyCaptionGlobals (translation.h). Empty until the language is first applied.
extern QString gstrFieldBinario;
extern QString gstrFieldLongVarBinary;
extern QString gstrFieldBoolean;
extern QString gstrFieldUnsignedTinyInt;
extern QString gstrFieldSmallInt;
extern QString gstrFieldInteger;
extern QString gstrFieldCurrency;
extern QString gstrFieldDate;
extern QString gstrFieldDBTimeStamp;
extern QString gstrFieldDouble;
extern QString gstrFieldSingle;
extern QString gstrFieldLongVarWChar;
extern QString gstrFieldVarChar;
extern QString gstrFieldLongVarChar;
extern QString gstrFieldNonUtlizzabile;
// The log line of a run that waits for another run's write to the database (%1 the other
// process, %2 the database file), in the current language, filled the same way: it is
// written while the database waited for cannot be asked for a translation.
extern QString gstrWaitingForWriter;
inline constexpr char kWaitingForWriterItalian[] =
    "Un'altra esecuzione (processo %1) sta scrivendo nel database %2: attendo che finisca.";
// The failure of a statement kept by the write of a process that is stopped (%1 the
// process, %2 the database file), filled the same way.
extern QString gstrStoppedWriter;
inline constexpr char kStoppedWriterItalian[] =
    "Il processo %1 tiene bloccato il database %2 ma è fermo (sospeso): non lo attendo, "
    "l'esecuzione non può continuare.";
