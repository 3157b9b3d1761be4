#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_statements.h"
#include "corvane/writeback/server_sync.h"
#include "platform/dts/package.h"
#include "platform/dts/package_events.h"
#include "platform/dts/transformation.h"

// The copy of the staged web rows from the sync store into a work table on the source
// server, through a transfer package of two connections, one step and one data-pump task
// with a copy transformation.

// The package's events as the write-back takes them: its start and its errors are logged;
// an error marks the write-back as failed.
class WorkTablePackageEvents : public platform::dts::PackageEvents {
  public:
    explicit WorkTablePackageEvents(ServerWriteBackState& state) : state_(state) {}
    void OnStart(const QString& EventSource) override;
    void OnError(const QString& EventSource, long ErrorCode, const QString& Source,
                 const QString& Description, const QString& HelpFile, long HelpContext,
                 const QString& IDofInterfaceWithError, bool& pbCancel) override;

  private:
    ServerWriteBackState& state_;
};

// Where the package reads from: the configuration database file, or the server store.
struct SyncStoreLocation {
    bool serverStore = false;
    QString localeFile;             // the configuration database (Jet store)
    QString storeConnectionString;  // the server store's connection (server store)
    QString storePassword;          // the server store's password, when it has one
};

// The configuration database's location as the copy names it: the application folder and
// "Locale.mdb", one separator between.
SyncStoreLocation DefaultSyncStoreLocation();

// The copy transformation's columns: SyncDove and SyncStatus first, then the staged table's
// columns (`staged`: name, type, size, precision, scale, nullable as the store describes
// them), each paired with the work table's column of the same name (`workTable`, rows of
// the server's column query: name, length, xprec, xscale, IsNullable) typed as the source
// table's column it stands for. A work-table column that must not be Null makes its staged
// column non-nullable too. Throws CorvaneError for a column the column map does not know.
std::unique_ptr<platform::dts::Transformation> oCustomTask1_Trans_Sub1(
    const ServerSync& sync, const QList<platform::dts::PumpColumn>& staged,
    const QList<ServerRow>& workTable, const SourceFieldTypes& types);

// The package that copies the staged rows (state.mstrCopySelect) into the work table.
std::unique_ptr<platform::dts::Package> BuildWorkTablePackage(
    const ServerWriteBackState& state, const SyncStoreLocation& store,
    std::unique_ptr<platform::dts::Transformation> copy);

// What the copy needs from around it.
struct WorkTableCopyServices {
    ServerSessionFactory sessions;
    SyncStoreLocation store;
    // Runs the built package (tests point its connections elsewhere first).
    std::function<void(platform::dts::Package&)> runPackage;
    // Mails a failure report when mail on errors is set.
    std::function<void(const QString&)> mail;
};

// Creates the work table `workTable` on the source server (dropping one left by an earlier
// run), fills the Nulls of the staged rows that the source refuses, and copies the staged
// rows into it. True when the package's step succeeded.
bool StartCopyAccesToSQL(const ServerSync& sync, ServerWriteBackState& state,
                         const QString& workTable, const WorkTableCopyServices& services);
