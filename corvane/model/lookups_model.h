#pragma once

#include "corvane/shared/lookups.h"

// The configuration model as the shared look-ups see it, working on gobjGruppi. The
// start-up installs it with InstallConfigurationModel(&LookupsModel()) once gobjGruppi
// exists.
ConfigurationModel& LookupsModel();
