#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "platform/ado/server_session.h"
#include "platform/dts/package_events.h"

namespace platform::dts {
class Package;
}

// The load of a tab-separated exchange file into a table of the SQL Server store through a
// transfer package built for the one load: a flat-file connection for the file, a
// connection to the store, one data pump with one column copy, one step. With the status
// flag the file's first field goes to SyncStatus; the other fields go to the table's other
// columns in the order of their names as the server sorts them, the i-th field to the i-th.

// The store's catalogue query of a table's columns (the name without its brackets).
QString storeColumnsQuery(const QString& table);

// What the package is built from besides the load's own arguments.
struct TextPackageSettings {
    QString file;                   // F, the file the store reads
    QString table;                  // T, as passed, brackets allowed
    int slot = 0;                   // the run slot: in names and identifiers
    bool withSyncStatus = false;    // the file's first field is the status
    QList<ServerRow> columns;       // the catalogue query's rows, in its order
    QString storeConnectionString;  // the store connection's (its properties are copied)
    QString password;               // "" for none
};

// The package, ready to run.
std::unique_ptr<platform::dts::Package> buildTextFilePackage(const TextPackageSettings& settings);

class clsImportTxtWithDTS : public platform::dts::PackageEvents {
  public:
    QString TMP_TMP;  // the destination of the last load, as passed

    // Appends the rows of the file to the table of the store. True when the package's step
    // succeeded; false after a failure, shown and logged.
    bool StartCopyTxtFileToSQL(const QString& TMP_TMP_SQL, const QString& strTmpdbTxt,
                               bool blnWithSyncStatus);
    bool WasAnError() const { return wasAnError_; }
    bool SomeRecordsWasNotSynchronized() const { return false; }

    void OnStart(const QString& EventSource) override;
    void OnFinish(const QString& EventSource) override;
    void OnError(const QString& EventSource, long ErrorCode, const QString& Source,
                 const QString& Description, const QString& HelpFile, long HelpContext,
                 const QString& IDofInterfaceWithError, bool& pbCancel) override;

  private:
    bool wasAnError_ = false;
};

// Tests run the built package themselves (its store cannot be reached here); an empty
// function goes back to executing it.
void setTextPackageRunnerForTesting(std::function<void(platform::dts::Package&)> runner);
