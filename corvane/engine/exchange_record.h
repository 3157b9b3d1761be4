#pragma once

#include <QString>

// The exchange files a run asks the site to write in the account's sync area carry a name
// of that run alone, so nothing but the run itself deletes them. A run that is killed, or
// whose delete fails, would leave them on the site for good: each process keeps a record
// of the names it had written there (ExchangeFiles/<pid> in the application folder, the
// process's start time first), and the next run deletes what the records of processes no
// longer alive still name.

// Notes `remoteName` (relative to the sync area) before the request that makes the site
// write it.
void RecordExchangeFile(const QString& remoteName);

// Deletes this run's exchange file `remoteName` on the site when the run recorded it. A file
// the site does not have (its writing failed) is as good as deleted. A failed delete is
// logged and its name left to the next run. True when the file is gone or was never
// recorded.
bool RemoveExchangeFile(const QString& remoteName);

// Deletes on the site the files the records of dead processes name, and those earlier runs
// of this process left. A name whose delete the site refuses is tried again by later runs,
// a few times, each failure logged. Called at the start of a run: the deletes of the run,
// these and its own, take a few seconds at most together; a site that does not answer in
// that time has the rest left to later runs.
void RemoveDeadRunsExchangeFiles();

// The log text of a delete that failed, "%1" standing for the file and the reason: a
// clean-up left to later runs, never the reason a run failed.
QString FailedExchangeDeleteTemplate();
