/*
 * Defines the process-wide variables with the values they hold until other code assigns new ones;
 * they are plain mutable objects with no locking of their own.
 */
#include "corvane/shared/globals.h"

#include "platform/ado/connection.h"

// The full Connection type is included for these: a unique_ptr deletes its object when destroyed,
// which does not compile with a mere forward declaration.
std::unique_ptr<platform::ado::Connection> gcnnLocale;
std::unique_ptr<platform::ado::Connection> gcnnSyncDB;
std::unique_ptr<platform::ado::Connection> gcnnSQLServer;
bool gblnUseSQLServer = false;

QString gstrWebAddress;
QString gstrWebAccount;
QString gstrWebPasswd;
int glngWebDatabase = 0;

bool gblnAppRunning = false;
bool gblnSilentMode = false;
bool gblnTrace = false;
bool gblnAllowDeletions = false;
int glngCommId = 0;
QString gstrRunType;
QString gstrProfile;

// Initialization order between source files is not fixed, so a static object elsewhere must not
// read these strings in its constructor.
QString SYNC_FOLDER = QStringLiteral("Sync");
QString TMP_DB_FILE = QStringLiteral("tmpdb.txt");
QString TMP_TABLE_NAME = QStringLiteral("[__tmp_tmp_tmp__]");
QString TMP_TABLE_SYNC = QStringLiteral("[__tmp_tmp_tmp__SYNC]");
// 2 * 1024 * 1024 bytes, the largest of the sizes the header lists.
int glngTransferBlock = 2097152;

QString gstrLanguage = QStringLiteral("italian");
QString gstrInstanceKey;

bool gblnSaveSyncLogs = false;
bool gblnViewStatementSync = false;

QString gstrFieldBinario;
QString gstrFieldLongVarBinary;
QString gstrFieldBoolean;
QString gstrFieldUnsignedTinyInt;
QString gstrFieldSmallInt;
QString gstrFieldInteger;
QString gstrFieldCurrency;
QString gstrFieldDate;
QString gstrFieldDBTimeStamp;
QString gstrFieldDouble;
QString gstrFieldSingle;
QString gstrFieldLongVarWChar;
QString gstrFieldVarChar;
QString gstrFieldLongVarChar;
QString gstrFieldNonUtlizzabile;
QString gstrWaitingForWriter;
QString gstrStoppedWriter;
