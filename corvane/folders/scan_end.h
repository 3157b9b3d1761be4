#pragma once

#include <QString>
#include <optional>

#include "corvane/folders/local_store.h"
#include "corvane/shared/errors.h"

// How the local and the web scan end. Either way the rows a scan wrote stay written.
namespace corvane::folders {

// "source - description(number)": a raised error as a scan logs it.
QString scanErrorText(const CorvaneError& raised);

// Commits the scan's rows, then logs the folder-sync text `doneKey` and shows it in the
// status bar. Returns true.
bool endScan(LocalTransaction& transaction, const char* doneKey, const QString& doneDefault);

// After a failure: commits the rows written so far (a failure to do so aside), logs
// `error` when there is one and shows the folder-sync text `failedKey` in the status bar.
// Returns false.
bool endFailedScan(std::optional<LocalTransaction>& transaction, const QString& error,
                   const char* failedKey, const QString& failedDefault);

}  // namespace corvane::folders
