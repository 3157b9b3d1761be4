/*
 * Gives the events empty bodies, so a receiver overrides just those it needs; the cancel flags
 * then stay as the caller set them.
 */
#include "platform/dts/package_events.h"

namespace platform::dts {

void PackageEvents::OnStart(const QString&) {}
void PackageEvents::OnFinish(const QString&) {}
void PackageEvents::OnError(const QString&, long, const QString&, const QString&, const QString&,
                            long, const QString&, bool&) {}
void PackageEvents::OnProgress(const QString&, const QString&, long, long, long) {}
void PackageEvents::OnQueryCancel(const QString&, bool&) {}

}  // namespace platform::dts
