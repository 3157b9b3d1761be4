/*
 * Closes a scan by committing its rows, successful or failed, then reports the outcome in the log
 * and status bar and hands the caller a result it can return directly.
 */
#include "corvane/folders/scan_end.h"

#include "corvane/folders/folder_names.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"

namespace corvane::folders {

QString scanErrorText(const CorvaneError& raised) {
    return raised.source + QStringLiteral(" - ") + raised.description + QStringLiteral("(") +
           QString::number(raised.number) + QStringLiteral(")");
}

bool endScan(LocalTransaction& transaction, const char* doneKey, const QString& doneDefault) {
    // An error raised here reaches the caller before the done text is logged or shown.
    transaction.commit();
    const QString done = DirSyncText(doneKey, doneDefault);
    WriteLog(done);
    SetStatusBar(done, 0);
    return true;
}

bool endFailedScan(std::optional<LocalTransaction>& transaction, const QString& error,
                   const char* failedKey, const QString& failedDefault) {
    if (transaction) {
        try {
            // Swallowed when it raises a CorvaneError, so that the scan's own error is still
            // logged and false returned.
            transaction->commit();
        } catch (const CorvaneError&) {
        }
    }
    // With an empty `error` only the status bar tells of the failure.
    if (!error.isEmpty()) {
        WriteLog(error);
    }
    SetStatusBar(DirSyncText(failedKey, failedDefault), 2);
    return false;
}

}  // namespace corvane::folders
