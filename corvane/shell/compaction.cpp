/*
 * Shrinks the configuration database by having a compacted copy written and then renamed over the
 * original. Both entry points keep the same order: work tables are dropped through gcnnLocale
 * while it is open, the connection is closed, and CompactLocaleFile swaps the files. The command
 * then reopens the connection whatever the outcome, while the startup path reopens it only after a
 * successful swap.
 */
#include "corvane/shell/compaction.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/compact.h"

namespace {

// The result of Execute is ignored on purpose: a table that does not exist makes the statement
// fail, and that is the normal case here.
void dropQuietly(const QString& table) {
    if (gcnnLocale && gcnnLocale->IsOpen()) {
        gcnnLocale->Execute(QStringLiteral("drop table ") + table);
    }
}

void dropCurrentWorkTables() {
    dropQuietly(TMP_TABLE_NAME);
    dropQuietly(TMP_TABLE_SYNC);
    dropQuietly(TMP_TABLE_BACK);
}

// Every spelling of the five slots' work tables the program has used.
QStringList numberedWorkTables() {
    // Four patterns times five slots give 20 names; the first pattern with slot 3 gives
    // [__tmp_tmp_tmp3__].
    QStringList tables;
    const QStringList patterns = {
        QStringLiteral("[__tmp_tmp_tmp%1__]"), QStringLiteral("[__tmp_tmp_tmp__%1]"),
        QStringLiteral("[__tmp_tmp_tmp%1__SYNC]"), QStringLiteral("[__tmp_tmp_tmp__SYNC%1]")};
    for (const QString& pattern : patterns) {
        for (int slot = 1; slot <= 5; ++slot) {
            tables << pattern.arg(slot);
        }
    }
    return tables;
}

}  // namespace

bool CompactLocaleFile(QString* error) {
    const QString locale = LocaleDatabasePath();
    const QString copy = TmpDatabasePath();
    // A copy left by an earlier run must go first; if it is still there afterwards, nothing has
    // been touched yet and the swap is given up.
    platform::jet::removeDatabase(copy);
    if (QFileInfo::exists(copy)) {
        *error = QStringLiteral("Cannot delete ") + copy;
        return false;
    }
    if (!platform::jet::compactDatabase(locale, copy, error)) {
        platform::jet::removeDatabase(copy);
        return false;
    }
    // The old file's write-ahead log must not be replayed into the compacted copy.
    QFile::remove(locale + QStringLiteral("-wal"));
    QFile::remove(locale + QStringLiteral("-shm"));
    // On POSIX systems std::rename replaces an existing target in one step, whereas QFile::rename
    // refuses one.
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(locale).constData()) !=
        0) {
        *error = QStringLiteral("Cannot move ") + copy + QStringLiteral(" to ") + locale;
        return false;
    }
    return true;
}

bool CompactLocalDb() {
    // The drops need the open connection, so they come before Close.
    dropCurrentWorkTables();
    for (const QString& table : numberedWorkTables()) {
        dropQuietly(table);
    }
    if (gcnnLocale) {
        gcnnLocale->Close();
    }
    QString error;
    const bool compacted = CompactLocaleFile(&error);
    // Reopened after a failure too, because the program goes on using gcnnLocale.
    OpenLocaleConnection();
    if (compacted && gcnnLocale && gcnnLocale->IsOpen()) {
        gcnnLocale->Execute(QStringLiteral("delete from PRG_CommandID"));
    }
    if (!compacted) {
        WriteLog(QStringLiteral("CompactLocalDb: ") + error);
    }
    return compacted;
}

bool AskAndCompactAtStartup() {
    const QString question = TranslateString(
        QStringLiteral("modmain"), QStringLiteral("vars"), QStringLiteral("strmsg"),
        QStringLiteral("Desiderate effettuare una pulizia della base di dati per recuperate lo "
                       "spazio come poltiglia come possibile ?\r\nCiò può occorrere un certo "
                       "tempo."));
    // A No counts as success: the start continues with the connection untouched.
    if (!AskYesNo(question, kQuestionNoByDefault)) {
        return true;
    }
    ShowWait();
    // Lets the wait display be painted before the compaction blocks the event loop.
    shellUi().processEvents();
    dropCurrentWorkTables();
    if (gcnnLocale) {
        gcnnLocale->Close();
    }
    QString error;
    const bool compacted = CompactLocaleFile(&error);
    if (!compacted) {
        ShowMessage(TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                                    QStringLiteral("strmsg1"),
                                    QStringLiteral("L'operazione richiesta non può essere "
                                                   "effetuata.")),
                    16);
        WriteLog(QStringLiteral("CompactLocalDb: ") + error);
    }
    HideWait();
    // The && skips the reopening after a failed compaction; a failed reopening also gives false.
    return compacted && OpenLocaleConnection();
}
