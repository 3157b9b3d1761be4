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

// Deletes this run's exchange file `remoteName` on the site when the run recorded it. A
// failed delete is logged and its name left to the next run. True when the site deleted it
// or it was never recorded.
bool RemoveExchangeFile(const QString& remoteName);

// Deletes on the site the files the records of dead processes name, and those earlier runs
// of this process left. A name whose delete fails is tried again by later runs, a few
// times, each failure logged.
void RemoveDeadRunsExchangeFiles();
