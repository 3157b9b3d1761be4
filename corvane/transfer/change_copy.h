#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/dts/package.h"
#include "platform/dts/package_events.h"

class clsGeneralData;
struct SendSide;

// The copy of a side's marked local rows (new, changed, gone) into a work table, through a
// transfer package: connection 1 reads the profile's work database, connection 2 writes
// the work table, and one data-pump task with a script copies each local column into the
// side's column it stands for, then the row's mark.

// The package's error events: they keep the last text and mark the send as failed.
class SendPackageEvents : public platform::dts::PackageEvents {
  public:
    SendPackageEvents(bool& failed, QString& lastError) : failed_(failed), lastError_(lastError) {}
    void OnError(const QString& EventSource, long ErrorCode, const QString& Source,
                 const QString& Description, const QString& HelpFile, long HelpContext,
                 const QString& IDofInterfaceWithError, bool& pbCancel) override;

  private:
    bool& failed_;
    QString& lastError_;
};

// The package: `target` is connection 2 (the side's database, or the row-by-row work
// database), `workTable` the table it fills, `intOptions` 0 for the copy back to the source
// and 1 towards the destination, `script` the transformation's text (entry "Main").
// `withChangedColumns`: each row also carries the names of the columns it changed, into the
// work table's column of them.
std::unique_ptr<platform::dts::Package> BuildChangeCopyPackage(
    clsGeneralData& profile, const SendSide& side,
    std::unique_ptr<platform::dts::PackageConnection> target, const QString& workTable,
    int intOptions, const QString& script, bool withChangedColumns = false);

// The profile's script of the way back to the source, with its entry function "Main".
QString BackDirectionScript(clsGeneralData& profile);

// Runs a built package. True when every step succeeded; otherwise false with `error`
// naming the failed step, its code and description.
using PackageRunner = std::function<bool(platform::dts::Package&, QString* error)>;
bool RunPackageChecked(platform::dts::Package& package, QString* error);
