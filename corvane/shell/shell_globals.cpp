/*
 * Defines the shell's session state with the values it has before start-up reads any settings, and
 * builds a run's work names.
 */
#include "corvane/shell/shell_globals.h"

#include "corvane/shared/globals.h"

bool gblnBus9 = false;
bool gblnMailOnSyncError = false;
bool gblnLoginLater = false;
bool gblnUseTxtFiles = false;
bool gblnSyncIdle = true;
bool gblnUpgraded = false;
QString gstrSQLSharedFolder;
QString TMP_TABLE_BACK;
QString TMP_TABLE_SERVER;

void SetWorkNames(bool numbered, int slot) {
    // Slot 3 gives [__tmp_tmp_tmp__3], tmp_tmp_tmp3 and Sync3; without `numbered` the slot is
    // ignored and SYNC_FOLDER is empty.
    const QString n = numbered ? QString::number(slot) : QString();
    TMP_TABLE_NAME = QStringLiteral("[__tmp_tmp_tmp__") + n + QStringLiteral("]");
    TMP_TABLE_SYNC = QStringLiteral("[__tmp_tmp_tmp__SYNC") + n + QStringLiteral("]");
    TMP_TABLE_BACK = QStringLiteral("tmp_tmp_tmp_BACK") + n;
    TMP_TABLE_SERVER = QStringLiteral("tmp_tmp_tmp") + n;
    TMP_DB_FILE = QStringLiteral("tmpdb.txt");
    SYNC_FOLDER = numbered ? QStringLiteral("Sync") + n : QString();
}
